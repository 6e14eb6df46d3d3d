// Our tables read by dBase tools no one here wrote (python3-dbfread,
// Perl's XBase dbf_dump, pgdbf), and tables Perl's XBase writes read by
// us. A test skips when its tool is not installed.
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
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveDbfread() {
  int rc = -1;
  RunTool("/usr/bin/python3 -c 'import dbfread' 2>/dev/null", &rc);
  return rc == 0;
}
bool HaveXBase() {
  int rc = -1;
  RunTool("perl -MXBase -e 1 2>/dev/null", &rc);
  return rc == 0 && ::access("/usr/bin/dbf_dump", X_OK) == 0;
}
bool HavePgdbf() { return ::access("/usr/bin/pgdbf", X_OK) == 0; }

const std::string CP437Bytes = "\x80\x81";  // Ç ü

// Three people, Bob deleted; Ann and Bob have two-line memos.
void MakeSample(Record& r) {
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
    if (i != 2) r.setMemo("NOTE", WriteMemoLines({std::string("memo ") + names[i], "two " + CP437Bytes}));
    Append();
  }
  GO(2);
  DeleteRec();
  CloseDatabases();
}

}  // namespace

TEST_F(TableTest, DbfreadReadsOurTables) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  MakeSample(rec);
  const char* script =
      "import dbfread\n"
      "t = dbfread.DBF('PEOPLE.DBF', encoding='cp437', load=True)\n"
      "def show(r): print('|'.join(repr(v) for v in r.values()))\n"
      "for r in t.records: show(r)\n"
      "print('deleted:')\n"
      "for r in t.deleted: show(r)\n";
  vxtest::WriteFile("read.py", script);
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
  EXPECT_EQ(out, "25 332 SALESPERSO\n");
}

TEST_F(TableTest, XBaseDumpsOurTables) {
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl (dbf_dump) is not installed";
  MakeSample(rec);
  std::string out = RunTool("dbf_dump --rs '#' PEOPLE.DBF 2>&1");
  EXPECT_EQ(out, "Ann:12.5:-1:19911225:1:memo Ann\r\ntwo " + CP437Bytes + "#" + "Cy:37.5:1:19911225:0:#");
  // XBase sees the deleted record as deleted.
  out = RunTool("perl -MXBase -e '$t = XBase->new(\"PEOPLE.DBF\") or die; "
            "for $i (0..$t->last_record) { ($d, $n) = $t->get_record($i, \"NAME\"); "
            "print \"$i $d $n\\n\" }' 2>&1");
  EXPECT_EQ(out, "0 0 Ann\n1 1 Bob\n2 0 Cy\n");
}

TEST_F(TableTest, PgdbfConvertsOurTables) {
  if (!HavePgdbf()) GTEST_SKIP() << "pgdbf is not installed";
  MakeSample(rec);
  std::string out = RunTool("pgdbf -m PEOPLE.DBT PEOPLE.DBF 2>&1");
  EXPECT_NE(out.find("CREATE TABLE people (name VARCHAR(10), amount NUMERIC(9, 2), qty "
                     "NUMERIC(5), born DATE, ok BOOLEAN, note TEXT);"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Ann\t12.50\t-1\t1991-12-25\tt\tmemo Ann\\r\\ntwo "), std::string::npos) << out;
  EXPECT_NE(out.find("Cy\t37.50\t1\t1991-12-25\tf\t"), std::string::npos) << out;
  EXPECT_EQ(out.find("Bob"), std::string::npos);  // pgdbf leaves deleted records out
}

TEST_F(TableTest, WeReadAndExtendTablesXBaseWrites) {
  if (!HaveXBase()) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  int rc = -1;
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

  USE("PERLT", rec);
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  ASSERT_EQ(RecCount(), 3u);
  EXPECT_EQ(rec.text("NAME"), "Perl one    ");
  EXPECT_DOUBLE_EQ(rec.number("AMOUNT"), 3.25);
  EXPECT_EQ(rec.date("BORN"), "01/02/99");
  EXPECT_TRUE(rec.logical("OK"));
  EXPECT_EQ(ReadMemoLines(rec.memo("NOTE")),
            (std::vector<std::string>{"first memo", "second line"}));
  SKIP(1);
  EXPECT_TRUE(Deleted());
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
  EXPECT_NE(out.find("#Ours:9.5:19760704:0:added\r\nby us#"), std::string::npos) << out;
  EXPECT_NE(out.find("Perl one:3.25:19990102:1:first memo\r\nsecond line"), std::string::npos);
}
