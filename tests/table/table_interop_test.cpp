// Our tables read by dBase tools no one here wrote (python3-dbfread,
// Perl's XBase dbf_dump, pgdbf, python3-dbf), and tables other programs
// write (Perl's XBase, python3-dbf, GDAL's ogr2ogr, dBase IV fixtures)
// read by us. A test skips when its tool is not installed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/table/table_fixture.h"

using namespace vx;
using vxtest::TableTest;

namespace {

// Runs a shell command in the working directory; its standard output.
std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  // When no shell can be started, status is left as the caller set it. That is why callers start
  // rc at -1 and not at 0.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the command and gives a wait status, not an exit code. A command that exits
  // with 3 yields 3; one ended by a signal yields -1.
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Tries the import in the interpreter the tests themselves run, since a package installed for
// another Python would be of no use to them.
bool HaveDbfread() {
  int rc = -1;
  RunTool("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", &rc);
  return rc == 0;
}
// Needs both the Perl module, which the inline scripts load, and the dbf_dump script, which prints
// whole tables.
bool HaveXBase() {
  int rc = -1;
  RunTool("perl -MXBase -e 1 2>/dev/null", &rc);
  return rc == 0 && ::access("/usr/bin/dbf_dump", X_OK) == 0;
}
bool HavePgdbf() { return ::access("/usr/bin/pgdbf", X_OK) == 0; }
bool HavePythonDbf() {
  int rc = -1;
  RunTool("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  return rc == 0;
}
bool HaveOgr2ogr() { return ::access("/usr/bin/ogr2ogr", X_OK) == 0; }

// A table as dbfread reads it: a line of the fields (name upper-cased,
// type, length, decimals), then a line per record, live ones first,
// deleted ones after them marked '*': each value as text in CP437, C
// without trailing blanks, N as an integer or as a double with 17
// digits, D as YYYYMMDD, L as T or F, M the memo's text; "" for none.
std::string DbfreadDump(const std::string& file) {
  // load=True reads everything at once, which makes t.records and t.deleted lists. Names are
  // upper-cased to match the table layer, and 17 digits tell any two doubles apart. The bytes go
  // to stdout.buffer in CP437, so that no locale recodes them before they are compared with raw
  // field bytes.
  vxtest::WriteFile("dump.py",
                    "import sys, dbfread\n"
                    "t = dbfread.DBF(sys.argv[1], encoding='cp437', load=True)\n"
                    "def text(v, f):\n"
                    "    if v is None: return ''\n"
                    "    if f.type in 'NF': return str(v) if isinstance(v, int) else format(v, '.17g')\n"
                    "    if f.type == 'D': return v.strftime('%Y%m%d')\n"
                    "    if f.type == 'L': return 'T' if v else 'F'\n"
                    "    return v\n"
                    "out = '|'.join('%s %s %d %d' % (f.name.upper(), f.type, f.length, f.decimal_count)"
                    " for f in t.fields) + '\\n'\n"
                    "for mark, records in ((' ', t.records), ('*', t.deleted)):\n"
                    "    for r in records:\n"
                    "        out += mark + '|'.join(text(r[f.name], f) for f in t.fields) + '\\n'\n"
                    "sys.stdout.buffer.write(out.encode('cp437'))\n");
  // Python's error output is merged in, so a script that fails shows its traceback in the failed
  // comparison.
  return RunTool("/usr/bin/python3 dump.py " + file + " 2>&1");
}

std::string TrimmedRight(std::string s, const char* what = " ") {
  // When every character is to be trimmed, the search gives npos and npos + 1 wraps to 0, so the
  // whole string goes. For "Cy   " it gives 1, and the erase starts at 2.
  s.erase(s.find_last_not_of(what) + 1);
  return s;
}

// The same dump from what the table layer reads.
std::string OurDump(const std::string& table) {
  Record r;
  USE(table, r);
  // The message stands in for the dump, so the caller's comparison fails and shows why the table
  // did not open.
  if (ErrorCode() != 0) return ErrorMessage();
  auto layout = CurrentLayout();
  std::string out;
  // Fields are numbered from 1, here and in raw, memo and number.
  for (int k = 1; k <= FieldCount(); ++k) {
    const FieldInfo& f = layout->field(k);
    out += (k > 1 ? "|" : "") + f.name + " " + f.type + " " + std::to_string(f.length) + " " +
           std::to_string(f.decimals);
  }
  out += "\n";
  auto value = [&](int k) -> std::string {
    const FieldInfo& f = layout->field(k);
    std::string raw = r.raw(k);
    std::string t = TrimmedRight(raw, " ");
    // A blank field is already empty at this point: the search gives npos, and min turns that into
    // the size, 0, so nothing is erased.
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    switch (f.type) {
      case 'C': return TrimmedRight(raw, std::string(" \0", 2).c_str());
      case 'D': return t;
      // Anything but the eight letters, such as a blank, counts as not filled in and gives "", as
      // None does in the dbfread dump.
      case 'L': return std::string("TtYy").find(raw[0]) != std::string::npos   ? "T"
                       : std::string("FfNn").find(raw[0]) != std::string::npos ? "F"
                                                                               : "";
      case 'M': return ReadMemoText(r.memo(k));
      default: {
        // Must come before the conversion, because stoll throws on an empty string.
        if (t.empty()) return "";
        // A number without a point is printed as an integer, as Python prints an int. It takes 64
        // bits: the tests hold values such as 123456789012345.
        if (t.find('.') == std::string::npos) return std::to_string(std::stoll(t));
        char buf[40];
        // The same format as in dump.py, so equal doubles give equal text: a stored "12.50"
        // becomes 12.5 on both sides.
        std::snprintf(buf, sizeof buf, "%.17g", r.number(k));
        return buf;
      }
    }
  };
  // Two passes over the table, live records and then deleted ones, because dbfread keeps them in
  // two lists. A single pass would put Bob between Ann and Cy.
  for (bool deleted : {false, true})
    for (GoTop(); !dEOF(); SKIP(1)) {
      if (Deleted() != deleted) continue;
      out += deleted ? "*" : " ";
      for (int k = 1; k <= FieldCount(); ++k) out += (k > 1 ? "|" : "") + value(k);
      out += "\n";
    }
  // Closes the table while r still exists, since USE tied the two together.
  USE("");
  return out;
}

const std::string CP437Bytes = "\x80\x81";  // Ç ü

// Three people, Bob deleted; Ann and Bob have two-line memos.
void MakeSample(Record& r) {
  // The rows differ on purpose. AMOUNT runs 12.5, 25, 37.5 and QTY runs -1, 0, 1, so a fraction, a
  // negative number and a zero all occur. Bob has a blank date, and Cy has no memo.
  CreateDbf("PEOPLE", {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 9, 2}, {"QTY", 'N', 5, 0},
                       {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}});
  USE("PEOPLE", r);
  const char* names[] = {"Ann", "Bob", "Cy"};
  for (int i = 0; i < 3; ++i) {
    ClearRecord();
    r.setText("NAME", names[i]);
    r.setNumber("AMOUNT", 12.5 * (i + 1));
    r.setInteger("QTY", i - 1);
    r.setDate("BORN", i == 1 ? "  /  /  " : "12/25/91");
    r.setLogical("OK", i == 0);
    // The memo is written before the record is appended, because the record holds just the number
    // WriteMemoLines returns. The two lines are joined by CR LF, which the readers' output shows.
    if (i != 2) r.setMemo("NOTE", WriteMemoLines({std::string("memo ") + names[i], "two " + CP437Bytes}));
    Append();
  }
  GO(2);
  DeleteRec();
  // Closed here so that the outside programs find finished files.
  CloseDatabases();
}

}  // namespace

TEST_F(TableTest, DbfreadReadsOurTables) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  MakeSample(rec);
  // repr shows the type as well as the value: 12.5 is a float, -1 an int, and an empty date or
  // memo is None rather than an empty string.
  const char* script =
      "import dbfread\n"
      "t = dbfread.DBF('PEOPLE.DBF', encoding='cp437', load=True)\n"
      "def show(r): print('|'.join(repr(v) for v in r.values()))\n"
      "for r in t.records: show(r)\n"
      "print('deleted:')\n"
      "for r in t.deleted: show(r)\n";
  vxtest::WriteFile("read.py", script);
  // The expected text below is UTF-8, so Python is told to write UTF-8 whatever the locale says.
  std::string out = RunTool("PYTHONIOENCODING=utf-8 /usr/bin/python3 read.py 2>&1");
  EXPECT_EQ(out,
            "'Ann'|12.5|-1|datetime.date(1991, 12, 25)|True|'memo Ann\\r\\ntwo Çü'\n"
            "'Cy'|37.5|1|datetime.date(1991, 12, 25)|False|None\n"
            "deleted:\n"
            "'Bob'|25.0|0|None|False|'memo Bob\\r\\ntwo Çü'\n");

  // The customer table as the program creates it.
  CreateDbf("VENDALUX", vxtest::CustomerFields());
  out = RunTool("/usr/bin/python3 -c \"import dbfread; t = dbfread.DBF('VENDALUX.DBF'); "
            "print(len(t.fields), sum(f.length for f in t.fields) + 1, t.fields[24].name)\" 2>&1");
  // 331 bytes of fields and one for the deletion mark make 332. The last of the 25 field names
  // comes back cut to ten characters.
  EXPECT_EQ(out, "25 332 SALESPERSO\n");
}

TEST_F(TableTest, XBaseDumpsOurTables) {
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl (dbf_dump) is not installed";
  MakeSample(rec);
  // Records end in '#' instead of a newline, because the memos contain line breaks of their own.
  std::string out = RunTool("dbf_dump --rs '#' PEOPLE.DBF 2>&1");
  // Bob is missing because dbf_dump leaves deleted records out. Cy's line ends in an empty field,
  // the memo that was never written.
  EXPECT_EQ(out, "Ann:12.5:-1:19911225:1:memo Ann\r\ntwo " + CP437Bytes + "#" + "Cy:37.5:1:19911225:0:#");
  // XBase sees the deleted record as deleted.
  out = RunTool("perl -MXBase -e '$t = XBase->new(\"PEOPLE.DBF\") or die; "
            "for $i (0..$t->last_record) { ($d, $n) = $t->get_record($i, \"NAME\"); "
            "print \"$i $d $n\\n\" }' 2>&1");
  // XBase counts records from 0, so Bob, our record 2, is number 1 here; the second column is the
  // deletion flag.
  EXPECT_EQ(out, "0 0 Ann\n1 1 Bob\n2 0 Cy\n");
}

TEST_F(TableTest, PgdbfConvertsOurTables) {
  if (!HavePgdbf()) GTEST_SKIP() << "pgdbf is not installed";
  MakeSample(rec);
  // The memo file has to be named with -m for the NOTE column to come out as text.
  std::string out = RunTool("pgdbf -m PEOPLE.DBT PEOPLE.DBF 2>&1");
  EXPECT_NE(out.find("CREATE TABLE people (name VARCHAR(10), amount NUMERIC(9, 2), qty "
                     "NUMERIC(5), born DATE, ok BOOLEAN, note TEXT);"),
            std::string::npos)
      << out;
  // pgdbf writes rows for PostgreSQL's COPY: tabs between fields and the memo's line break as the
  // four characters \r\n. The match stops after "two ", before the CP437 bytes.
  EXPECT_NE(out.find("Ann\t12.50\t-1\t1991-12-25\tt\tmemo Ann\\r\\ntwo "), std::string::npos) << out;
  EXPECT_NE(out.find("Cy\t37.50\t1\t1991-12-25\tf\t"), std::string::npos) << out;
  EXPECT_EQ(out.find("Bob"), std::string::npos);  // pgdbf leaves deleted records out
}

TEST_F(TableTest, WeReadAndExtendTablesXBaseWrites) {
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  int rc = -1;
  // The three rows cover a memo of two lines, a deleted row with an empty date and memo, and a
  // memo of 700 bytes, more than one 512-byte block of a dBase III memo file.
  RunTool("perl -MXBase -e '"
      "$t = XBase->create(name => \"perlt\", field_names => [qw(NAME AMOUNT BORN OK NOTE)], "
      "field_types => [qw(C N D L M)], field_lengths => [12, 8, 8, 1, 10], "
      "field_decimals => [0, 2, 0, 0, 0]) or die XBase->errstr; "
      "$t->set_record(0, \"Perl one\", 3.25, \"19990102\", 1, \"first memo\\r\\nsecond line\") or die; "
      "$t->set_record(1, \"Perl two\", -1, \"\", 0, \"\") or die; "
      "$t->set_record(2, \"Perl three\", 100, \"20240229\", 0, \"x\" x 700) or die; "
      "$t->delete_record(1); $t->close' 2>&1",
      &rc);
  ASSERT_EQ(rc, 0);

  // The file on disk is perlt.dbf in lower case; opening it as PERLT shows that the name is found
  // in either case.
  USE("PERLT", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  ASSERT_EQ(RecCount(), 3u);
  // text gives the field at its full width, so the eight characters are padded with blanks to 12.
  EXPECT_EQ(rec.text("NAME"), "Perl one    ");
  EXPECT_DOUBLE_EQ(rec.number("AMOUNT"), 3.25);
  EXPECT_EQ(rec.date("BORN"), "01/02/99");
  EXPECT_TRUE(rec.logical("OK"));
  EXPECT_EQ(ReadMemoLines(rec.memo("NOTE")),
            (std::vector<std::string>{"first memo", "second line"}));
  SKIP(1);
  EXPECT_TRUE(Deleted());
  // Memo number 0 means the record has no memo.
  EXPECT_EQ(rec.memo("NOTE"), 0u);
  EXPECT_EQ(rec.date("BORN"), "  /  /  ");
  SKIP(1);
  EXPECT_EQ(ReadMemoText(rec.memo("NOTE")), std::string(700, 'x'));

  // What we add, XBase reads.
  ClearRecord();
  rec.setText("NAME", "Ours");
  rec.setNumber("AMOUNT", 9.5);
  rec.setDate("BORN", "07/04/76");
  rec.setLogical("OK", false);
  rec.setMemo("NOTE", WriteMemoLines({"added", "by us"}));
  Append();
  CloseDatabases();
  std::string out = RunTool("dbf_dump --rs '#' perlt.dbf 2>&1");
  // The '#' in front ends the record before ours, so the match also shows that the new record
  // starts where it should and that XBase can follow its memo number.
  EXPECT_NE(out.find("#Ours:9.5:19760704:0:added\r\nby us#"), std::string::npos) << out;
  EXPECT_NE(out.find("Perl one:3.25:19990102:1:first memo\r\nsecond line"), std::string::npos);
}

TEST_F(TableTest, WeReadWhatPythonDbfWritesAsDbfreadDoes) {
  if (!HavePythonDbf() || !HaveDbfread()) GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  int rc = -1;
  // BIG goes beyond 32 bits in both directions, and the third row has an unset logical and a memo
  // longer than one block. The second table, FOX, is of another dialect and serves the refusal
  // below.
  std::string out = RunTool(
      "/usr/bin/python3 -c \"\n"
      "import dbf, datetime\n"
      "t = dbf.Table('PYT.DBF', 'NAME C(12); AMOUNT N(9,2); BIG N(19,0); BORN D; OK L; NOTE M',"
      " dbf_type='db3', codepage='cp437')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Zo\\u00eb \\u00c7\\u00fc', 3.25, 36007000100, datetime.date(1999, 1, 2), True,"
      " 'first memo\\r\\nsecond line'))\n"
      "t.append(('two', -1, -3000000000, None, False, ''))\n"
      "t.append(('three', 100, 123456789012345, datetime.date(2024, 2, 29), None, 'x' * 700))\n"
      "dbf.delete(t[1])\n"
      "t.close()\n"
      "f = dbf.Table('FOX.DBF', 'NAME C(12); NOTE M', dbf_type='fp')\n"
      "f.open(dbf.READ_WRITE)\n"
      "f.append(('fox', 'memo'))\n"
      "f.close()\n\" 2>&1",
      &rc);
  ASSERT_EQ(rc, 0) << out;
  std::string theirs = DbfreadDump("PYT.DBF");
  // Checks one known row first, so that the comparison after it is known to be between real
  // contents.
  EXPECT_NE(theirs.find("36007000100|19990102|T|first memo\r\nsecond line"), std::string::npos) << theirs;
  EXPECT_EQ(OurDump("PYT"), theirs);

  // A FoxPro table is refused by name, and neither of its files changes.
  std::string fox = vxtest::ReadFile("FOX.DBF"), foxMemo = vxtest::ReadFile("FOX.FPT");
  // The code and message checked next must come from opening FOX, not from anything before it.
  ClearError();
  USE("FOX", rec);
  EXPECT_EQ(ErrorCode(), 218);
  EXPECT_NE(ErrorMessage().find("a FoxPro table (version byte 0xF5), not dBase III"), std::string::npos)
      << ErrorMessage();
  EXPECT_FALSE(TableOpen());
  // The refusal must come before any write: both files are compared byte for byte with what they
  // held before USE.
  EXPECT_EQ(vxtest::ReadFile("FOX.DBF"), fox);
  EXPECT_EQ(vxtest::ReadFile("FOX.FPT"), foxMemo);
}

TEST_F(TableTest, WeReadWhatOgr2ogrWritesAsDbfreadDoes) {
  if (!HaveOgr2ogr() || !HaveDbfread()) GTEST_SKIP() << "gdal-bin or python3-dbfread is not installed";
  // Lower-case field names, a table without records, and records of
  // 5,001 bytes (beyond what dBase III itself makes).
  vxtest::WriteFile("names.csv", "name,amount,qty\n\"Zo\xc3\xab\",12.5,3\n\"b\",-1.25,-7\n");
  // The .csvt file gives GDAL the type and width of each column. Without it the columns would not
  // have the widths the field line below expects.
  vxtest::WriteFile("names.csvt", "\"String(12)\",\"Real(9.2)\",\"Integer(5)\"\n");
  vxtest::WriteFile("empty.csv", "name,amount\n");
  vxtest::WriteFile("empty.csvt", "\"String(12)\",\"Real(9.2)\"\n");
  std::string wide, types;
  // Twenty fields of 250 bytes and the deletion mark make the 5,001 bytes checked below.
  for (int i = 0; i < 20; ++i) {
    wide += (i ? "," : "") + std::string("f") + std::to_string(i);
    types += (i ? "," : "") + std::string("\"String(250)\"");
  }
  wide += "\n";
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 20; ++i) {
      std::string cell;
      // Cells grow with the column: column 0 gets 3 copies of "r0c0 ", 15 characters, and column 4
      // gets 47, 235 characters. From column 5 on the text is longer than the field and is cut to
      // 250. Row and column are in the text, so a value read from the wrong place shows.
      for (int n = 0; n < 3 + 11 * i; ++n) cell += "r" + std::to_string(r) + "c" + std::to_string(i) + " ";
      wide += cell.substr(0, 250) + (i == 19 ? "\n" : ",");
    }
  vxtest::WriteFile("wide.csv", wide);
  vxtest::WriteFile("wide.csvt", types + "\n");
  for (const char* t : {"names", "empty", "wide"}) {
    int rc = -1;
    std::string out = RunTool(std::string("ogr2ogr -f 'ESRI Shapefile' ") + t + ".dbf " + t + ".csv 2>&1", &rc);
    ASSERT_EQ(rc, 0) << t << ": " << out;
    std::string theirs = DbfreadDump(std::string(t) + ".dbf");
    EXPECT_EQ(OurDump(t), theirs) << t;
  }
  // A table without records still gives its field line, and nothing after it.
  EXPECT_EQ(DbfreadDump("empty.dbf"), "NAME C 12 0|AMOUNT N 9 2\n");
  USE("wide", rec);
  EXPECT_EQ(rec.size(), 5001u);
  EXPECT_EQ(RecCount(), 3u);

  // Our append keeps the language byte GDAL wrote (its own code page).
  USE("names", rec);
  std::string before = vxtest::ReadFile("names.dbf");
  ClearRecord();
  rec.setText("NAME", "ours");
  Append();
  USE("");
  // Byte 29 of the header names the code page. Append has to update the record count in the same
  // header, and must leave this byte as it was.
  EXPECT_EQ(vxtest::ReadFile("names.dbf")[29], before[29]);
}

TEST_F(TableTest, OurTablesTellTheirCodePageToPythonDbf) {
  if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  CreateDbf("LANG", {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}});
  USE("LANG", rec);
  ClearRecord();
  // The literal is split after \xE1 because a hex escape takes every hex digit that follows, and
  // the "e" would become part of it. The expected text below is split before its "e" for the same
  // reason.
  rec.setText("NAME", "Gr\x81\xE1" "e " + CP437Bytes);  // Grüße Çü
  Append();
  CloseDatabases();
  // The value 1 stands for code page 437, which is how python3-dbf arrives at cp437 below.
  EXPECT_EQ(vxtest::ReadFile("LANG.DBF")[29], '\x01');
  // No code page given: python3-dbf takes the one the table names.
  std::string out = RunTool(
      "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c \"import dbf; t = dbf.Table('LANG.DBF'); "
      "t.open(); print(t.codepage.name); print(t[0][0].strip())\" 2>&1");
  EXPECT_EQ(out, "cp437\nGr\xc3\xbc\xc3\x9f" "e \xc3\x87\xc3\xbc\n");
}

// Two tables of dBase IV (version byte 0x8B) whose memo files have 512-
// and 1024-byte blocks, as another dBase library wrote them.
const std::string Dbase4Fixtures = std::string(VX_SOURCE_DIR) + "/tests/fixtures/dbase4-memo/";

// The tests work on copies in their own directory, so the fixtures themselves are never opened as
// tables. It returns void because ASSERT_FALSE requires that.
void CopyDbase4Fixtures() {
  for (const char* f : {"memo512.dbf", "memo512.dbt", "memo1024.dbf", "memo1024.dbt"}) {
    std::string bytes = vxtest::ReadFile(Dbase4Fixtures + f);
    ASSERT_FALSE(bytes.empty()) << "fixture " << Dbase4Fixtures << f;
    vxtest::WriteFile(f, bytes);
  }
}

TEST_F(TableTest, Dbase4MemoFilesAreReadAtTheirBlockSizeAndByTheirLength) {
  CopyDbase4Fixtures();
  for (const char* table : {"memo512", "memo1024"}) {
    // Both files are kept as one string from before the table is opened, to be compared after it
    // is closed.
    std::string files = vxtest::ReadFile(std::string(table) + ".dbf") + vxtest::ReadFile(std::string(table) + ".dbt");
    ClearError();
    USE(table, rec);
    ASSERT_EQ(ErrorCode(), 0) << table << ": " << ErrorMessage();
    ASSERT_EQ(RecCount(), 6u) << table;
    std::vector<size_t> lengths;
    for (GoTop(); !dEOF(); SKIP(1)) lengths.push_back(ReadMemoText(rec.memo("NOTES")).size());
    // 1680 is 40 lines of 40 characters, each with CR LF: 40 times 42. The lengths 510, 511 and
    // 1024 lie close to the block sizes, where an error in counting a block's bytes would show.
    EXPECT_EQ(lengths, (std::vector<size_t>{10, 1680, 0, 510, 511, 1024})) << table;
    GO(1);
    EXPECT_EQ(ReadMemoText(rec.memo("NOTES")), "short memo") << table;
    EXPECT_EQ(ReadMemoLines(rec.memo("NOTES")), std::vector<std::string>{"short memo"}) << table;
    GO(2);
    std::vector<std::string> lines = ReadMemoLines(rec.memo("NOTES"));
    ASSERT_EQ(lines.size(), 41u) << table;  // 40 lines, each ended by CR LF
    EXPECT_EQ(lines[0], "Line 000 of a long memo spanning blocks.") << table;
    EXPECT_EQ(lines[39], "Line 039 of a long memo spanning blocks.") << table;
    EXPECT_EQ(lines[40], "") << table;
    GO(6);
    EXPECT_EQ(ReadMemoText(rec.memo("NOTES")), std::string(1024, 'z')) << table;

    // Its memo file is never written: a memo of a table we write stays
    // dBase III, and this one is not ours to change.
    ClearError();
    // A refused memo gives number 0, the same as no memo, so a caller has to look at ErrorCode to
    // tell the two apart.
    EXPECT_EQ(WriteMemoText("new"), 0u);
    EXPECT_EQ(ErrorCode(), 218) << table;
    USE("");
    EXPECT_EQ(vxtest::ReadFile(std::string(table) + ".dbf") + vxtest::ReadFile(std::string(table) + ".dbt"), files)
        << table;
  }
}

TEST_F(TableTest, Dbase4MemosAreReadAsXBaseReadsThem) {
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl (dbf_dump) is not installed";
  CopyDbase4Fixtures();
  for (const char* table : {"memo512", "memo1024"}) {
    std::string theirs = RunTool(std::string("dbf_dump --fields NAME,NOTES --fs '=' --rs '#' ") + table + ".dbf 2>&1");
    std::string ours;
    USE(table, rec);
    // Built in the layout dbf_dump was asked for: '=' between the two fields and '#' after each
    // record. Deleted records are skipped because dbf_dump does not print them.
    for (GoTop(); !dEOF(); SKIP(1))
      if (!Deleted()) ours += TrimmedRight(rec.text("NAME")) + "=" + ReadMemoText(rec.memo("NOTES")) + "#";
    USE("");
    EXPECT_EQ(ours, theirs) << table;
  }
}
