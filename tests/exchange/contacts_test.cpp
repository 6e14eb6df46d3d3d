// vendalux-contacts against its own import and against readers and
// writers no one here wrote: abook, python3-vobject, khal,
// python3-icalendar and Python's csv module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "exchange_fixture.h"
#include "tests/support/file_size_limit.h"
#include "index/index.h"

namespace vx::exchangetest {
namespace {

using vxtest::ReadFile;
using vxtest::WriteFile;

// Every field filled, texts with the characters the formats quote or
// escape, PC letters, a memo of several lines; a nearly empty customer; a
// deleted one; one whose next contact has no time.
const std::vector<Customer>& Sample() {
  // Texts are held as single bytes of the PC character set: \x9A is the U with two dots, which the
  // exports must write as C3 9C. Where a letter such as E follows a hex escape the literal is
  // split, or the letter would be read as another hex digit. The tests refer to these records by
  // position, so their order must stay.
  static const std::vector<Customer> s = {
      {{{"CUSTOMER", "Z\x9ARICH & CO, AG;\\1"},  {"STREET", "1 \"MAIN\" ST, APT 5"},
        {"CITY", "M\x9ANCHEN"},                  {"STATE", "BY"},
        {"ZIP", "80331-1234"},                   {"MAINPHONE", "(617) 555-1212"},
        {"SECPHONE", "(617) 555-0000"},          {"CONTACT1", "PAT O'NEIL"},
        {"CONT1PHONE", "(617) 555-0001"},        {"CONTACT2", "JOS\x90 NU\xA5" "EZ"},
        {"CONT2PHONE", "(617) 555-0002"},        {"CREDITTERM", "NET 30"},
        {"CUSTNUMBER", "A-100/7"},               {"CUSTTYPE", "DISTRIBUTOR"},
        {"FIRSTCDATE", "19910304"},              {"LASTCDATE", "19911130"},
        {"SALESPOTEN", "HIGH"},                  {"FREQ", "monthly \x82"},
        {"NEXTCONTAC", "19920115"},              {"NEXTCONTTI", "10:30:00"},
        {"LASTSALE", "19911201"},                {"EXTRA2", "SEE MEMO; CALL FIRST"},
        {"LASTSALESL", "19911015"},              {"SALESPERSO", "KIM"}},
       "First line, with a comma; and \"quotes\"\r\nA long second line that goes well past the seventy-five "
       "octets of one vCard line \x82\x81\r\n\r\nlast"},
      {{{"CUSTOMER", "BOLT INC"}}, ""},
      {{{"CUSTOMER", "GONE LTD"}, {"NEXTCONTAC", "19920101"}}, "", true},
      {{{"CUSTOMER", "\"QUOTED\" SUPPLY"}, {"MAINPHONE", "(303) 555-0123"}, {"NEXTCONTAC", "19911230"}},
       "one line"},
  };
  return s;
}

// Exports leave deleted records out, so an imported copy can only be compared with the live ones.
// Their order is kept, as the comparison goes record by record.
std::vector<Customer> Live(const std::vector<Customer>& all) {
  std::vector<Customer> out;
  for (const Customer& c : all)
    if (!c.deleted) out.push_back(c);
  return out;
}

void ExpectSameCustomers(const std::vector<Customer>& got, const std::vector<Customer>& want, const std::string& how) {
  // The sizes are checked first so that got[i] below stays in range. A failed ASSERT leaves this
  // function alone, and the calling test goes on with its next format.
  ASSERT_EQ(got.size(), want.size()) << how;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].fields, want[i].fields) << how << ": record " << i + 1;
    EXPECT_EQ(got[i].memo, want[i].memo) << how << ": record " << i + 1;
  }
}

// Each line ends CR LF and is at most 75 octets.
void ExpectFoldedCrlf(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  // getline takes away the LF, so a correct line still ends in CR here, and the CR is not counted
  // in the 75. size() counts bytes, which is what the limit is about: a letter that takes two
  // bytes in UTF-8 counts twice.
  while (std::getline(in, line)) {
    ++n;
    ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << n << " does not end with CR LF";
    EXPECT_LE(line.size() - 1, 75u) << "line " << n << ": " << line;
  }
}

TEST_F(ExchangeTest, ExportThenImportGivesBackEveryField) {
  makeTable(Sample());
  // The expected values are read back from the table and not taken from Sample, because stored
  // fields are padded to their width and the copies will be too.
  std::vector<Customer> stored = Live(readTable());
  for (const char* format : {"vcard", "csv"}) {
    std::string copy = std::string("copy-") + format;
    std::filesystem::create_directory(copy);
    ToolRun out = contacts(std::string("export --format ") + format + " VENDALUX out." + format);
    ASSERT_EQ(out.status, 0) << out.err;
    ToolRun in = contacts(std::string("import --format ") + format + " " + copy + "/VENDALUX out." + format);
    ASSERT_EQ(in.status, 0) << in.err;
    // Three of the four records, the deleted one being left out. No replacement is expected,
    // because the text came from the PC character set and each letter has its way back.
    EXPECT_EQ(in.out, "3 imported, 0 skipped, 0 characters replaced by \"?\"\n");
    ExpectSameCustomers(readTable(copy + "/VENDALUX"), stored, format);
  }
  ExpectFoldedCrlf(ReadFile("out.vcard"));
  // The name ends in a comma, a semicolon and a backslash, and in a vCard each of them gets a
  // backslash in front. The C++ literal doubles those again, so the four backslashes before the 1
  // are two in the file and one in the table.
  EXPECT_NE(ReadFile("out.vcard").find("FN:Z\xC3\x9CRICH & CO\\, AG\\;\\\\1\r\n"), std::string::npos)
      << "UTF-8, with the text escapes";
}

TEST_F(ExchangeTest, ExportFollowsAnIndexAndWritesToStandardOutput) {
  makeTable(Sample());
  // --order takes the index file and the field it is keyed on. Naming a file that does not exist
  // is refused, and the file must not appear, so that a mistyped name doesn't leave a stray index
  // behind.
  ToolRun missing = contacts("export --format csv --order NAMES.IND CUSTOMER VENDALUX");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("NAMES.IND does not exist; --build-order builds it"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists("NAMES.IND"));
  // The file exists but is something else. It has to be recognised as no index and left unchanged,
  // as the comparison after the run shows.
  WriteFile("FORM.rpt", "a report form, not an index");
  ToolRun notIndex = contacts("export --format csv --order FORM.rpt CUSTOMER VENDALUX");
  EXPECT_EQ(notIndex.status, 1);
  EXPECT_NE(notIndex.err.find("FORM.rpt is no index file"), std::string::npos) << notIndex.err;
  EXPECT_EQ(ReadFile("FORM.rpt"), "a report form, not an index");

  ToolRun r = contacts("export --format csv --order NAMES.IND CUSTOMER VENDALUX --build-order");
  ASSERT_EQ(r.status, 0) << r.err;
  // Without --build-order this would fail if the run before had not left the index in place.
  ToolRun again = contacts("export --format csv --order NAMES.IND CUSTOMER VENDALUX");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, r.out) << "the index built before is used";
  // A quotation mark comes before the letters in character order, so the quoted name is first,
  // then BOLT, then the Z. The name is searched for as CSV writes it: enclosed in quotes, with its
  // own quotes doubled.
  size_t quoted = r.out.find("\"\"\"QUOTED\"\" SUPPLY\""), bolt = r.out.find("\r\nBOLT INC,"),
         zurich = r.out.find("Z\xC3\x9CRICH");
  EXPECT_LT(quoted, bolt);
  EXPECT_LT(bolt, zurich);
  EXPECT_EQ(r.out.find("GONE"), std::string::npos) << "deleted records are left out";

  std::string dbf = ReadFile("VENDALUX.DBF");
  // The output name is written in small letters on purpose. On a file system that tells case apart
  // it would be another file, yet it is refused by its name alone.
  ToolRun slip = contacts("export --format csv VENDALUX vendalux.dbf");
  EXPECT_EQ(slip.status, 1);
  EXPECT_NE(slip.err.find("is a table, memo or index file name"), std::string::npos) << slip.err;
  EXPECT_EQ(ReadFile("VENDALUX.DBF"), dbf) << "an export never writes over the table";
}

TEST_F(ExchangeTest, VobjectAndAbookReadOurCards) {
  makeTable(Sample());
  ASSERT_EQ(contacts("export --format vcard VENDALUX out.vcf").status, 0);
  // Skipping here also leaves out the abook part below, which would not need vobject.
  if (!havePython("vobject")) GTEST_SKIP() << "python3-vobject is not installed";
  // newline="" keeps Python from changing the CR LF line ends before vobject sees them. The
  // hasattr tests are needed because the export writes no address or note for a customer who has
  // none, as for BOLT INC.
  ToolRun v = python(R"(
import vobject
for c in vobject.readComponents(open("out.vcf", encoding="utf-8", newline="").read()):
    adr = c.adr.value if hasattr(c, "adr") else None
    print(c.fn.value, "|", c.org.value[0] if hasattr(c, "org") else "",
          "|", (adr.street, adr.city, adr.region, adr.code) if adr else "",
          "|", [(t.params.get("TYPE"), t.value) for t in c.contents.get("tel", [])],
          "|", repr(c.note.value) if hasattr(c, "note") else "",
          "|", c.contents["x-vendalux-contact2"][0].value if "x-vendalux-contact2" in c.contents else "")
)");
  EXPECT_EQ(v.status, 0) << v.err;
  // The main phone carries the types WORK and VOICE, the second one has no type and prints as
  // None. The CR LF of the memo comes out as a plain \n, and the empty line inside it must
  // survive.
  EXPECT_EQ(v.out,
            "Z\xC3\x9CRICH & CO, AG;\\1 | Z\xC3\x9CRICH & CO, AG;\\1 | ('1 \"MAIN\" ST, APT 5', 'M\xC3\x9CNCHEN', 'BY', "
            "'80331-1234') | [(['WORK', 'VOICE'], '(617) 555-1212'), (None, '(617) 555-0000')] | 'First line, with a "
            "comma; and \"quotes\"\\nA long second line that goes well past the seventy-five octets of one vCard "
            "line \xC3\xA9\xC3\xBC\\n\\nlast' | JOS\xC3\x89 NU\xC3\x91" "EZ\n"
            "BOLT INC | BOLT INC |  | [] |  | \n"
            "\"QUOTED\" SUPPLY | \"QUOTED\" SUPPLY |  | [(['WORK', 'VOICE'], '(303) 555-0123')] | 'one line' | \n");

  if (std::system("command -v abook >/dev/null") != 0) GTEST_SKIP() << "abook is not installed";
  // An empty home of its own keeps abook away from the settings and addresses of the user running
  // the tests.
  std::filesystem::create_directory("home");
  ToolRun a = run("HOME=$PWD/home abook --convert --informat vcard --infile out.vcf --outformat abook --outfile out.abook");
  ASSERT_EQ(a.status, 0) << a.err;
  std::string book = ReadFile("out.abook");
  for (const char* kept : {"name=BOLT INC\n", "name=\"QUOTED\" SUPPLY\n", "address=1 \"MAIN\" ST", "city=M\xC3\x9CNCHEN\n",
                           "state=BY\n", "zip=80331-1234\n", "workphone=(617) 555-1212\n", "phone=(617) 555-0000\n",
                           "workphone=(303) 555-0123\n"})
    EXPECT_NE(book.find(kept), std::string::npos) << kept << " in\n" << book;

  // And back: abook's own vCard (2.1-style TEL;WORK and TEL;HOME) imported
  // gives the names, addresses and phones we started from.
  ToolRun back = run("HOME=$PWD/home abook --convert --informat abook --infile out.abook --outformat vcard --outfile abook.vcf");
  ASSERT_EQ(back.status, 0) << back.err;
  std::filesystem::create_directory("back");
  ToolRun in = contacts("import --format vcard back/VENDALUX abook.vcf");
  ASSERT_EQ(in.status, 0) << in.err;
  // Both sides are read from tables and so have the same padding. The fields compared are those
  // that both an abook entry and this export can carry, and the memo and the contact persons are
  // not looked at.
  std::vector<Customer> got = readTable("back/VENDALUX"), want = Live(readTable());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    for (const char* f : {"CUSTOMER", "STREET", "CITY", "STATE", "ZIP", "MAINPHONE", "SECPHONE"})
      EXPECT_EQ(got[i].fields[f], want[i].fields[f]) << f << " of record " << i + 1;
}

TEST_F(ExchangeTest, KhalAndIcalendarReadOurCalendar) {
  makeTable(Sample());
  ToolRun first = contacts("export --format ics VENDALUX out.ics");
  ASSERT_EQ(first.status, 0) << first.err;
  std::string ics = ReadFile("out.ics");
  ExpectFoldedCrlf(ics);
  ASSERT_EQ(contacts("export --format ics VENDALUX again.ics").status, 0);
  // Collects the UID lines in file order, so a changed order would count as a difference too. The
  // search includes the CR LF before the line, hence the 2: with at = 100 the line starts at 102,
  // and if its end is found at 140 the length is 140 - 100 - 2 = 38.
  auto uids = [](const std::string& text) {
    std::string all;
    for (size_t at = text.find("\r\nUID:"); at != std::string::npos; at = text.find("\r\nUID:", at + 1))
      all += text.substr(at + 2, text.find("\r\n", at + 2) - at - 2) + " ";
    return all;
  };
  EXPECT_EQ(uids(ReadFile("again.ics")), uids(ics)) << "the same records keep their UIDs";

  if (havePython("icalendar")) {
    ToolRun p = python(R"(
import icalendar
cal = icalendar.Calendar.from_ical(open("out.ics", "rb").read())
for e in cal.walk("VEVENT"):
    print(repr(e.decoded("DTSTART")), "|", e["SUMMARY"], "|", repr(str(e["DESCRIPTION"])), "|", e["UID"])
)");
    EXPECT_EQ(p.status, 0) << p.err;
    std::vector<std::string> ids = identities();
    // The UID of an event is the identity of its record, so ids is indexed by record: 0 and 3,
    // with the deleted record 2 places in between counted from ids[1]. The datetime has no time
    // zone, and a contact without a time becomes a plain date. Of the long memo the description
    // takes the first line alone.
    EXPECT_EQ(p.out,
              "datetime.datetime(1992, 1, 15, 10, 30) | Call Z\xC3\x9CRICH & CO, AG;\\1 | 'Contact: PAT O\\'NEIL\\n"
              "Phone: (617) 555-1212\\nFirst line, with a comma; and \"quotes\"' | " + ids[0] + "\n"
              "datetime.date(1991, 12, 30) | Call \"QUOTED\" SUPPLY | 'Phone: (303) 555-0123\\none line' | " +
              ids[3] + "\n")
        << "a floating time, and an all-day event without a time";
  }

  if (std::system("command -v khal >/dev/null") != 0) GTEST_SKIP() << "khal is not installed";
  std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directories("cal");
  std::filesystem::create_directories("home");
  // The paths are absolute, and the database is a file of this test, so khal does not touch the
  // user's calendars. The date and time formats are fixed here because the listing is compared as
  // text and would otherwise follow the locale.
  WriteFile("khal.conf", "[calendars]\n[[vx]]\npath = " + here + "/cal\ntype = calendar\n[sqlite]\npath = " + here +
                             "/khal.db\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                             "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                             "[default]\ndefault_calendar = vx\n");
  // TZ is set so that the result does not depend on the machine's time zone, and the timeout stops
  // a khal that waits for something.
  const std::string khal = "HOME=$PWD/home TZ=UTC timeout 120 khal -c khal.conf ";
  ToolRun imp = run(khal + "import --batch out.ics");
  ASSERT_EQ(imp.status, 0) << imp.err;
  // Sixty days from 1 December 1991 reach to the end of January 1992, so the range covers both
  // events, 30 December and 15 January.
  ToolRun list = run(khal + "list --format '{start} {title}' 1991-12-01 60d");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("1991-12-30 Call \"QUOTED\" SUPPLY\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("1992-01-15 10:30 Call Z\xC3\x9CRICH & CO, AG;\\1\n"), std::string::npos) << list.out;
}

TEST_F(ExchangeTest, PythonCsvReadsOurCsv) {
  makeTable(Sample());
  ASSERT_EQ(contacts("export --format csv VENDALUX out.csv").status, 0);
  // Opening with newline="" lets the csv module see the CR LF inside a quoted memo unchanged. The
  // last column is cut off before printing because the UID differs from run to run.
  ToolRun p = python(R"(
import csv
rows = list(csv.reader(open("out.csv", encoding="utf-8", newline="")))
print(len(rows), len(rows[0]), rows[0][0], rows[0][-1])
for r in rows[1:]:
    print(repr(r[:-1]))
)");
  EXPECT_EQ(p.status, 0) << p.err;
  // Four rows are the header and three live customers. The 26 columns are 24 fields, the memo and
  // the UID. Dates leave the table as 19910304 and appear as 1991-03-04, and the padding of the
  // fields is gone, so an empty field is an empty string.
  EXPECT_EQ(p.out,
            "4 26 CUSTOMER UID\n"
            "['Z\xC3\x9CRICH & CO, AG;\\\\1', '1 \"MAIN\" ST, APT 5', 'M\xC3\x9CNCHEN', 'BY', '80331-1234', "
            "'(617) 555-1212', '(617) 555-0000', \"PAT O'NEIL\", '(617) 555-0001', 'JOS\xC3\x89 NU\xC3\x91" "EZ', "
            "'(617) 555-0002', 'NET 30', 'A-100/7', 'DISTRIBUTOR', '1991-03-04', '1991-11-30', 'HIGH', "
            "'monthly \xC3\xA9', '1992-01-15', '10:30:00', '1991-12-01', 'SEE MEMO; CALL FIRST', '1991-10-15', 'KIM', "
            "'First line, with a comma; and \"quotes\"\\r\\nA long second line that goes well past the seventy-five "
            "octets of one vCard line \xC3\xA9\xC3\xBC\\r\\n\\r\\nlast']\n"
            "['BOLT INC', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '']\n"
            "['\"QUOTED\" SUPPLY', '', '', '', '', '(303) 555-0123', '', '', '', '', '', '', '', '', '', '', '', '', "
            "'1991-12-30', '', '', '', '', '', 'one line']\n");
}

TEST_F(ExchangeTest, ImportsWhatVobjectAndPythonCsvWrite) {
  if (!havePython("vobject")) GTEST_SKIP() << "python3-vobject is not installed";
  // The card gives the mobile phone first and the work phone second, so order and type disagree.
  // The CSV header has "city" in small letters, and the first row has a comma, a quotation mark
  // and a line break inside its cells, which the csv module quotes by itself.
  ToolRun w = python(R"(
import csv, vobject
c = vobject.vCard()
c.add("fn").value = "Caf\u00e9 Nord"
c.add("n").value = vobject.vcard.Name(family="Nord")
a = c.add("adr")
a.value = vobject.vcard.Address(street="12 Harbour Rd", city="Portland", region="me", code="04101")
a.type_param = "WORK"
t = c.add("tel"); t.value = "207.555.0199"; t.type_param = "CELL"
t = c.add("tel"); t.value = "+1 207 555 0142"; t.type_param = "WORK"
c.add("note").value = "Met at the fair;\nlikes \u20acuro pricing"
c.add("email").value = "nord@example.com"
open("foreign.vcf", "w", encoding="utf-8", newline="").write(c.serialize())
with open("foreign.csv", "w", encoding="utf-8", newline="") as f:
    out = csv.writer(f)
    out.writerow(["CUSTOMER", "city", "MAINPHONE", "NEXTCONTAC", "NEXTCONTTI", "FREQ", "MEMO"])
    out.writerow(["Smith, Jones & co", "Salem", "(503) 555-0100", "1992-02-29", "09:15", "Every week", "a\n\"b\""])
    out.writerow(["Plain", "", "", "", "", "", ""])
)");
  ASSERT_EQ(w.status, 0) << w.err;
  makeTable({});
  ToolRun card = contacts("import --format vcard VENDALUX foreign.vcf");
  ASSERT_EQ(card.status, 0) << card.err;
  // The one character replaced is the euro sign, which the PC character set lacks. The accented e
  // has its place there and does not count.
  EXPECT_EQ(card.out, "1 imported, 0 skipped, 1 characters replaced by \"?\"\n");
  // This import goes to the same table, so the card stays record 1 and the two rows follow it as
  // records 2 and 3, t[1] and t[2] below.
  ToolRun rows = contacts("import --format csv VENDALUX foreign.csv");
  ASSERT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(rows.out, "2 imported, 0 skipped, 0 characters replaced by \"?\"\n");

  std::vector<Customer> t = readTable();
  ASSERT_EQ(t.size(), 3u);
  // Cuts the padding off a stored field. Where the field is blank, npos + 1 is 0 and the result is
  // empty.
  auto field = [&](size_t i, const char* f) {
    std::string v = t[i].fields[f];
    return v.substr(0, v.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(field(0, "CUSTOMER"), "CAF\x90 NORD") << "upper case as the form makes it, PC letters too";
  EXPECT_EQ(field(0, "STREET"), "12 HARBOUR RD");
  EXPECT_EQ(field(0, "CITY"), "PORTLAND");
  EXPECT_EQ(field(0, "STATE"), "ME");
  EXPECT_EQ(field(0, "ZIP"), "04101");
  // The type decides and not the position: the work phone came second in the card. Both are stored
  // in the same form, once the +1 of one and the dots of the other are gone.
  EXPECT_EQ(field(0, "MAINPHONE"), "(207) 555-0142") << "the WORK phone is the main one";
  EXPECT_EQ(field(0, "SECPHONE"), "(207) 555-0199");
  EXPECT_EQ(t[0].memo, "Met at the fair;\r\nlikes ?uro pricing\r\nE-mail: nord@example.com")
      << "a value without a field is kept as a memo line";
  EXPECT_EQ(field(1, "CUSTOMER"), "SMITH, JONES & CO");
  EXPECT_EQ(field(1, "CITY"), "SALEM");
  // 1992 was a leap year, so 29 February has to be accepted.
  EXPECT_EQ(field(1, "NEXTCONTAC"), "19920229");
  EXPECT_EQ(field(1, "NEXTCONTTI"), "09:15:00");
  EXPECT_EQ(field(1, "FREQ"), "Every week") << "FREQ keeps its case";
  // The LF that Python wrote inside the cell becomes CR LF, as memos have it, and the doubled
  // quotes of the CSV are single again.
  EXPECT_EQ(t[1].memo, "a\r\n\"b\"");
  EXPECT_EQ(field(2, "CUSTOMER"), "PLAIN");
  EXPECT_EQ(t[2].memo, "");
}

// The spellings of dates, times and phones other tools write, each as
// the form stores it.
TEST_F(ExchangeTest, ImportReadsTheCommonSpellingsOfDatesTimesAndPhones) {
  // The first three rows spell the same moment and the same phone differently and must be stored
  // alike. The third date cell carries a time as well, of which the date field takes nothing. The
  // fourth tries 29 February 2000, a leap day because 2000 is divisible by 400.
  struct {
    const char* date;
    const char* time;
    const char* phone;
    const char* storedDate;
    const char* storedTime;
    const char* storedPhone;
  } cases[] = {
      {"1992-01-15", "10:30:00", "(617) 555-1212", "19920115", "10:30:00  ", "(617) 555-1212"},
      {"19920115", "1030", "617-555-1212", "19920115", "10:30:00  ", "(617) 555-1212"},
      {"1992-01-15T10:30:00Z", "103000", "+1 617 555 1212", "19920115", "10:30:00  ", "(617) 555-1212"},
      {"20000229", "23:59", "617.555.1212", "20000229", "23:59:00  ", "(617) 555-1212"},
  };
  makeTable({});
  std::string csv = "NEXTCONTAC,NEXTCONTTI,MAINPHONE\r\n";
  for (const auto& c : cases) csv += std::string(c.date) + "," + c.time + "," + c.phone + "\r\n";
  csv += ",  :  :,(   )    -\r\n";  // nothing in it: appends nothing, as an empty Add
  WriteFile("spellings.csv", csv);
  ToolRun r = contacts("import --format csv VENDALUX spellings.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 imported, 1 skipped, 0 characters replaced by \"?\"\n");
  EXPECT_NE(r.err.find("left out line 6: it is empty"), std::string::npos) << r.err;
  std::vector<Customer> t = readTable();
  ASSERT_EQ(t.size(), std::size(cases));
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].fields["NEXTCONTAC"], cases[i].storedDate) << cases[i].date;
    // Compared with its padding: the field is ten characters wide, so two spaces follow the eight
    // of the time.
    EXPECT_EQ(t[i].fields["NEXTCONTTI"], cases[i].storedTime) << cases[i].time;
    EXPECT_EQ(t[i].fields["MAINPHONE"], cases[i].storedPhone) << cases[i].phone;
  }
}

// A vCard 2.1 as older address books and phones write it: bare TYPE
// parameters, quoted-printable values with soft line breaks, a Latin-1
// note.
TEST_F(ExchangeTest, ImportsAQuotedPrintableVCard21) {
  // In quoted-printable =C3=BC are the two UTF-8 bytes of one letter, and an equals sign at the
  // end of a line joins it to the next, so "Germ=" and "any" make Germany. The note names another
  // character set, in which =E4 alone is a letter, so the bytes must be decoded by the charset of
  // each property.
  WriteFile("old.vcf",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller;Hans\r\n"
            "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller GmbH\r\n"
            "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1;Berlin;;10115;Germ=\r\nany\r\n"
            "TEL;WORK;VOICE:+1 (212) 555-0100\r\n"
            "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Erste Zeile=0D=0A=\r\nzweite mit =E4 und =80\r\n"
            "END:VCARD\r\n");
  makeTable({});
  ToolRun r = contacts("import --format vcard VENDALUX old.vcf");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 imported, 0 skipped, 1 characters replaced by \"?\"\n") << "U+0080 has no PC glyph";
  std::vector<Customer> t = readTable();
  ASSERT_EQ(t.size(), 1u);
  // The name is taken from FN and not from N, which holds a person. It is eleven characters long,
  // and nine spaces fill the field up to twenty.
  EXPECT_EQ(t[0].fields["CUSTOMER"], "M\x9ALLER GMBH         ");
  // The sharp s has no capital in the PC character set, so it stays as \xE1 among the capitals.
  // The literal is split there because the E after it would be read as a hex digit.
  EXPECT_EQ(t[0].fields["STREET"], "HAUPTSTRA\xE1" "E 1       ");
  EXPECT_EQ(t[0].fields["CITY"].substr(0, 7), "BERLIN ");
  EXPECT_EQ(t[0].fields["ZIP"], "10115     ");
  EXPECT_EQ(t[0].fields["MAINPHONE"], "(212) 555-0100");
  // In the note =0D=0A is a real line break, while the equals sign after it only continues the
  // encoded text, so there is one break and not two. The country has no field and is added as a
  // labelled line.
  EXPECT_EQ(t[0].memo, "Erste Zeile\r\nzweite mit \x84 und ?\r\nCountry: Germany");
}

TEST_F(ExchangeTest, ImportRunsWhileTheProgramHasTheTable) {
  makeTable(Sample());
  WriteFile("one.csv", "CUSTOMER\r\nNEW ONE\r\n");
  Record held;
  // The table stays open in this process while the tool, another process, appends to it, so the
  // import can't count on having the files to itself.
  USE("VENDALUX", held);  // as the running program holds it
  ASSERT_EQ(ErrorCode(), 0);
  // Taken before the tool runs, so that the count after the move can be compared with it.
  const uint32_t before = RecCount();
  ToolRun r = contacts("import --format csv VENDALUX one.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  GoBottom();  // the running program sees the imported customer at its next move
  EXPECT_EQ(RecCount(), before + 1);
  // held is the record buffer given to USE. Moving to the last record fills it, so the new
  // customer's name is read through the buffer and not from the file.
  EXPECT_EQ(held.text("CUSTOMER").substr(0, 7), "NEW ONE");
  CloseDatabases();
}

TEST_F(ExchangeTest, AValueThatDoesNotFitStopsTheImportUnlessSkipped) {
  makeTable(Sample());
  const std::string dbf = ReadFile("VENDALUX.DBF"), dbt = ReadFile("VENDALUX.DBT");
  // The bad line sits in the second of three cards. The first one is fine and comes before it, so
  // an import that wrote card by card would already have added a record when it found the fault.
  auto cards = [](const std::string& bad) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:First\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Second\r\n" + bad + "\r\nNOTE:never written\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Third\r\nEND:VCARD\r\n";
  };
  // Each case breaks another rule. The city has 29 characters and the number 17, more than their
  // fields hold, February 1992 had 29 days, and no day has an hour 25. The message has to name the
  // card, the field and the value as it was written.
  struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"ADR;TYPE=WORK:;;1 Main;A City Name Of Thirty Letters;;;", "card 2, CITY: \"A City Name Of Thirty Letters\" is 29"},
      {"X-VENDALUX-NEXTCONTAC:1992-02-30", "card 2, NEXTCONTAC: \"1992-02-30\" is not a date"},
      {"X-VENDALUX-NEXTCONTTI:25:00:00", "card 2, NEXTCONTTI: \"25:00:00\" is not a time"},
      {"X-VENDALUX-CUSTNUMBER:A NUMBER TOO LONG", "card 2, CUSTNUMBER: \"A NUMBER TOO LONG\" is 17"},
  };
  for (const auto& c : cases) {
    WriteFile("bad.vcf", cards(c.line));
    ToolRun r = contacts("import --format vcard VENDALUX bad.vcf");
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
    // Both files are compared byte for byte with the copies taken at the start, and they are not
    // restored between the cases, so a trace left by one case would show in those after it.
    EXPECT_EQ(ReadFile("VENDALUX.DBF"), dbf) << c.line;
    EXPECT_EQ(ReadFile("VENDALUX.DBT"), dbt) << c.line;
  }
  // bad.vcf still holds the last case, with the customer number that is too long. A dry run counts
  // as a real one would, two imported and one skipped, but writes nothing.
  ToolRun dry = contacts("import --format vcard VENDALUX bad.vcf --skip-bad --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "dry run: 2 imported, 1 skipped, 0 characters replaced by \"?\"\n");
  EXPECT_EQ(ReadFile("VENDALUX.DBF"), dbf);

  ToolRun skip = contacts("import --format vcard --skip-bad VENDALUX bad.vcf");
  EXPECT_EQ(skip.status, 0) << skip.err;
  EXPECT_EQ(skip.out, "2 imported, 1 skipped, 0 characters replaced by \"?\"\n");
  EXPECT_NE(skip.err.find("left out card 2, CUSTNUMBER"), std::string::npos) << skip.err;
  std::vector<Customer> t = readTable();
  // Four records of the sample, one of them deleted, and two new ones. The good cards around the
  // bad one are therefore t[4] and t[5], in the order of the file.
  ASSERT_EQ(t.size(), Sample().size() + 2);
  EXPECT_EQ(t[4].fields["CUSTOMER"].substr(0, 5), "FIRST");
  EXPECT_EQ(t[5].fields["CUSTOMER"].substr(0, 5), "THIRD");
}

// A full disk in the middle of an import: the tool says why and what was
// not imported, and the table and its memo file are as they were, byte for
// byte, wherever the write failed.
TEST_F(ExchangeTest, AnImportThatCannotBeWrittenLeavesTheTableAsItWas) {
  makeTable(Sample());
  // Six more records without a memo make the table file grow while the memo file stays small,
  // which the size check further down depends on.
  appendTo(std::vector<Customer>(6, Customer{{{"CUSTOMER", "PLAIN"}}, "", false}));
  const std::string dbf = ReadFile("VENDALUX.DBF"), dbt = ReadFile("VENDALUX.DBT");
  // Bytes 10 and 11 of a dBase header hold the record length, low byte first. The casts to uint8_t
  // matter, because a plain char above 127 could be negative and would spoil the sum.
  const size_t recordLength = uint8_t(dbf[10]) | size_t(uint8_t(dbf[11])) << 8;
  WriteFile("more.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:First\r\nNOTE:a note\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Second\r\nNOTE:another note\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Third\r\nEND:VCARD\r\n");
  // The limit applies to any file the tool writes, not just the table. The memo file must stay
  // below it even with two memos of 512 bytes added, or the write would fail there and not at the
  // record meant.
  ASSERT_GT(dbf.size(), dbt.size() + 2 * 512) << "the memo file has room for two new memos under any limit here";
  // The first record, the second, the third: each write fails at its turn.
  for (size_t room : {size_t(10), recordLength + 10, 2 * recordLength + 10}) {
    ToolRun r;
    {
      // The limit object lives just for this block, around the run of the tool, so it is gone
      // before the results are read and the next size is tried.
      vxtest::FileSizeLimit full(dbf.size() + room);
      r = contacts("import --format vcard VENDALUX more.vcf");
    }
    EXPECT_EQ(r.status, 1) << room;
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile("VENDALUX.DBF"), dbf) << room;
    EXPECT_EQ(ReadFile("VENDALUX.DBT"), dbt) << room;
  }
}

TEST_F(ExchangeTest, RefusesWrongArguments) {
  // Each line is wrong in its own way: no command, an unknown command, no format, an unknown
  // format, a format that can be exported but not imported, an import without an input file, and
  // an unknown option.
  for (const char* args : {"", "sync --format csv VENDALUX", "export VENDALUX", "export --format xml VENDALUX",
                           "import --format ics VENDALUX in.ics", "import --format csv VENDALUX", "export --bogus"}) {
    ToolRun r = contacts(args);
    // 2 is kept for a wrong call, so that a script can tell it from 1, which the tool returns when
    // a correct call fails.
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: vendalux-contacts export"), std::string::npos) << args << ": " << r.err;
  }
}

// After an import every index file of the set that was there is rebuilt
// and keyed as the program keys it (vendalux-index keys with the
// program's key makers); a file that was not there stays away.
TEST_F(ExchangeTest, IndexesAreCleanAfterAnImport) {
  makeTable(Sample());
  // Some fields have two index files, such as LASTCDATE with LAST.IND and NALAST.IND, and both
  // must be kept up. ZIP.IND is left out of this list so that the last check can show that it is
  // not created.
  struct {
    const char* file;
    const char* field;
  } present[] = {{"VENDALUX.IND", "CUSTOMER"},  {"PHONE.IND", "MAINPHONE"},   {"TYPE.IND", "CUSTTYPE"},
                 {"NUMB.IND", "CUSTNUMBER"},    {"LAST.IND", "LASTCDATE"},    {"DATE.IND", "NEXTCONTAC"},
                 {"SALE.IND", "LASTSALE"},      {"NALAST.IND", "LASTCDATE"},  {"NADATE.IND", "NEXTCONTAC"},
                 {"CITY.IND", "CITY"},          {"STATE.IND", "STATE"}};
  const std::string index = Tool("vendalux-index");
  for (const auto& i : present)
    ASSERT_EQ(run(index + " build VENDALUX " + i.field + " " + i.file).status, 0) << i.file;

  // The new names belong in different places of the order, AARDVARK before BOLT INC and MIDDLE
  // further on, so appending them at the end of an index would not do. The empty cells test blank
  // keys, for a date as well as for a phone and a city.
  WriteFile("more.csv", "CUSTOMER,MAINPHONE,LASTCDATE,NEXTCONTAC,CITY\r\nAARDVARK,2125550100,1990-06-01,,NEW YORK\r\n"
                        "MIDDLE,,1992-12-31,1991-01-01,\r\n");
  ToolRun r = contacts("import --format csv VENDALUX more.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& i : present) {
    // The check is given the same field the index was built on, as it compares the index with the
    // records under that key.
    ToolRun c = run(index + " check " + i.file + " VENDALUX " + i.field);
    EXPECT_EQ(c.status, 0) << i.file << ": " << c.out;
  }
  EXPECT_FALSE(std::filesystem::exists("ZIP.IND")) << "an index that was not there is not made";
}

// While the program has the table open the index files cannot be
// replaced: the import keeps them up to date as it appends.
TEST_F(ExchangeTest, AnImportBesideTheRunningProgramKeepsTheIndexesUpToDate) {
  makeTable(Sample());
  const std::string index = Tool("vendalux-index");
  ASSERT_EQ(run(index + " build VENDALUX CUSTOMER VENDALUX.IND").status, 0);
  ASSERT_EQ(run(index + " build VENDALUX CITY CITY.IND").status, 0);
  WriteFile("more.csv", "CUSTOMER,CITY\r\nAARDVARK,NEW YORK\r\nMIDDLE,BOSTON\r\n");
  // The table is opened without its indexes here, so it is up to the tool alone to bring both
  // index files up to date.
  Record held;
  USE("VENDALUX", held);  // as the running program holds it
  ASSERT_EQ(ErrorCode(), 0);
  ToolRun r = contacts("import --format csv VENDALUX more.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  // A rebuild would be reported with this word. The import has to succeed without one, which shows
  // that it took the other way and added the keys as it went.
  EXPECT_EQ(r.err.find("rebuilt"), std::string::npos) << r.err;
  // The table is closed first, so that the checks read files that this process no longer holds.
  CloseDatabases();
  for (const char* check : {" check VENDALUX.IND VENDALUX CUSTOMER", " check CITY.IND VENDALUX CITY"}) {
    ToolRun c = run(index + check);
    EXPECT_EQ(c.status, 0) << check << ": " << c.out;
  }
}

}  // namespace
}  // namespace vx::exchangetest
