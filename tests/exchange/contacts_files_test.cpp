// The files people have, the customers' identities and an import's all
// or nothing: vendalux-contacts against the exports of the big address
// books, against khard and a Radicale server, and killed mid-import.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <set>

#include "exchange_fixture.h"

// Most of these tests run the command-line tools as child processes on files in the current
// directory, then read the table back with readTable and compare fields, memo and identities. The
// remaining steps open the same table in this process with USE, Pack and CloseDatabases, to bring
// about states that the tools must cope with. A table VENDALUX here is a set of files that must
// agree: the records in .DBF, the memos in .DBT and one identity per record in .UID. Several tests
// therefore save one file, change the others and write the old one back. Steps that need abook,
// khard or radicale are left out where the program is not installed.
extern char** environ;

namespace vx::exchangetest {
namespace {

using vxtest::ReadFile;
using vxtest::WriteFile;

// Fields come back padded with spaces to their width, so they are cut before comparing. For a
// field of spaces alone find_last_not_of gives npos, npos + 1 wraps to 0, and the result is the
// empty string.
std::string Trimmed(const std::string& v) { return v.substr(0, v.find_last_not_of(' ') + 1); }

// Two customers with a next contact, one without, one deleted.
std::vector<Customer> Sample() {
  // The order matters, since later tests count on record 3 being the deleted one. Records 1 and 2
  // share a customer number and records 2 and 4 share a name, so neither can stand in for an
  // identity. The deleted record has a next contact too, so an export that took it along would
  // show up as a third event.
  return {
      {{{"CUSTOMER", "ACME WIDGETS"}, {"CUSTNUMBER", "C-100"}, {"NEXTCONTAC", "19920115"}, {"NEXTCONTTI", "10:30:00"}},
       "a memo"},
      {{{"CUSTOMER", "SAME NAME"}, {"CUSTNUMBER", "C-100"}}, ""},
      {{{"CUSTOMER", "GONE LTD"}, {"NEXTCONTAC", "19920101"}}, "", true},
      {{{"CUSTOMER", "SAME NAME"}, {"NEXTCONTAC", "19911230"}}, "one line"},
  };
}

// Rows written from the published header names of each export, with the
// columns our table has no field for.
TEST_F(ExchangeTest, ImportsTheCsvExportsOfGoogleOutlookAndThunderbird) {
  // The four layouts describe one and the same person, so a single set of expectations serves them
  // all. They differ in how they write it: the older Google layout has two phone columns, the
  // newer one joins both phones in one cell with ":::", Outlook writes (617) 555-0100 and
  // Thunderbird 617.555.0100.
  struct {
    const char* who;
    const char* csv;
  } exports[] = {
      {"Google (older layout)",
       "Name,Given Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,"
       "Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Street,Address 1 - City,Address 1 - Region,"
       "Address 1 - Postal Code,Address 1 - Country,Organization 1 - Name,Organization 1 - Title,Photo\r\n"
       "Pat O'Neil,Pat,O'Neil,Met at the fair,* Work,pat@acme.example,Work,617-555-0100,Mobile,+49 711 123456,"
       "Work,1 Main St,Boston,MA,02110,USA,Acme Widgets,Buyer,https://example.com/p.jpg\r\n"},
      {"Google (newer layout)",
       "First Name,Middle Name,Last Name,Organization Name,Organization Title,Notes,E-mail 1 - Label,"
       "E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Address 1 - Label,Address 1 - Street,Address 1 - City,"
       "Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,Photo\r\n"
       "Pat,,O'Neil,Acme Widgets,Buyer,Met at the fair,Work,pat@acme.example,Work,617-555-0100 ::: +49 711 123456,"
       "Work,1 Main St,Boston,MA,02110,USA,https://example.com/p.jpg\r\n"},
      {"Outlook",
       "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Street,Business City,"
       "Business State,Business Postal Code,Business Country/Region,Business Phone,Mobile Phone,E-mail Address,"
       "Notes,Photo\r\n"
       ",Pat,,O'Neil,,Acme Widgets,,Buyer,1 Main St,Boston,MA,02110,USA,(617) 555-0100,+49 711 123456,"
       "pat@acme.example,Met at the fair,https://example.com/p.jpg\r\n"},
      {"Thunderbird",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,Home Phone,"
       "Mobile Number,Work Address,Work City,Work State,Work ZipCode,Work Country,Job Title,Organization,Notes,"
       "Photo\r\n"
       "Pat,O'Neil,Pat O'Neil,,pat@acme.example,,617.555.0100,,+49 711 123456,1 Main St,Boston,MA,02110,USA,Buyer,"
       "Acme Widgets,Met at the fair,https://example.com/p.jpg\r\n"},
  };
  for (const auto& e : exports) {
    // A fresh directory for each layout, because the import appends to a table that exists. With
    // the table of the layout before still there, t.size() would be 2 in the second turn.
    std::filesystem::remove_all("t");
    std::filesystem::create_directory("t");
    WriteFile("in.csv", std::string("\xEF\xBB\xBF") + e.csv);  // spreadsheets put a byte-order mark first
    // No makeTable comes first, so this also shows that the import creates a table that does not
    // exist yet.
    ToolRun r = contacts("import --format csv t/VENDALUX in.csv");
    ASSERT_EQ(r.status, 0) << e.who << ": " << r.err;
    EXPECT_EQ(r.out, "1 imported, 0 skipped, 0 characters replaced by \"?\"\n") << e.who;
    // The bytes C3 97 are the multiplication sign in UTF-8. The literal is split before the 1
    // because a hex escape takes as many hex digits as follow it, and \x971 would not fit in a
    // char.
    EXPECT_NE(r.err.find("left out: Photo \xC3\x97" "1"), std::string::npos) << e.who << ": " << r.err;
    // The number has eleven digits, so it can't be put in the (617) 555-0100 form. The import says
    // so and still stores it, which the SECPHONE check below confirms.
    EXPECT_NE(r.err.find("\"+49 711 123456\" is no phone number of ten digits; kept as written"), std::string::npos)
        << e.who << ": " << r.err;
    std::vector<Customer> t = readTable("t/VENDALUX");
    ASSERT_EQ(t.size(), 1u) << e.who;
    EXPECT_EQ(Trimmed(t[0].fields["CUSTOMER"]), "ACME WIDGETS") << e.who;
    EXPECT_EQ(Trimmed(t[0].fields["CONTACT1"]), "PAT O'NEIL") << e.who;
    // The phones need no Trimmed, as both values are exactly 14 characters long and leave no
    // padding. The three spellings of the first number must all end up in this one form.
    EXPECT_EQ(t[0].fields["MAINPHONE"], "(617) 555-0100") << e.who;
    EXPECT_EQ(t[0].fields["SECPHONE"], "+49 711 123456") << e.who;
    EXPECT_EQ(Trimmed(t[0].fields["STREET"]), "1 MAIN ST") << e.who;
    EXPECT_EQ(Trimmed(t[0].fields["CITY"]), "BOSTON") << e.who;
    EXPECT_EQ(Trimmed(t[0].fields["ZIP"]), "02110") << e.who;
    // Columns without a field of their own end up in the memo, with a label in front for the
    // address, title and country, while the note stands without one. The search looks for the text
    // anywhere, so the order of these lines is left open.
    for (const char* line : {"Met at the fair", "E-mail: pat@acme.example", "Title: Buyer", "Country: USA"})
      EXPECT_NE(t[0].memo.find(line), std::string::npos) << e.who << ": " << t[0].memo;
  }
}

TEST_F(ExchangeTest, ACsvWithNoKnownColumnIsRefusedAndCreatesNoTable) {
  // Neither header is known, so no value of the row could be placed. The message has to quote the
  // headers found and also list those accepted, so that the user can rename the columns.
  WriteFile("odd.csv", "Colour,Size\r\nred,large\r\n");
  ToolRun r = contacts("import --format csv VENDALUX odd.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no column is one the import knows (Colour, Size)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Organization 1 - Name"), std::string::npos) << "the accepted headers are named: " << r.err;
  // An import creates a missing table, so the refusal has to come before that step. Both files are
  // checked, since a memo file left alone would be half a table.
  EXPECT_FALSE(std::filesystem::exists("VENDALUX.DBF"));
  EXPECT_FALSE(std::filesystem::exists("VENDALUX.DBT"));
}

TEST_F(ExchangeTest, ImportsAbooksCsvWithoutAHeader) {
  // This row stands in for abook's output where abook is not installed: name, e-mail, phone, note
  // and an empty last column. With no header to go by, the import has to know the columns by their
  // position.
  std::string csv = "\"Pat O'Neil\",\"pat@acme.example\",\"617-555-0100\",\"a note\",\"\"\r\n";
  if (std::system("command -v abook >/dev/null") == 0) {
    WriteFile("in.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pat O'Neil\r\nEMAIL:pat@acme.example\r\n"
                        "TEL;TYPE=HOME:617-555-0100\r\nNOTE:a note\r\nEND:VCARD\r\n");
    // HOME points at the current directory so that abook does not pick up the address book or
    // settings of whoever runs the tests. Its output then replaces the row written by hand, and
    // the expectations stay the same for both.
    ToolRun a = run("HOME=$PWD abook --convert --informat vcard --infile in.vcf --outformat csv --outfile ab.csv");
    ASSERT_EQ(a.status, 0) << a.err;
    csv = ReadFile("ab.csv");
  }
  WriteFile("ab.csv", csv);
  makeTable({});
  ToolRun r = contacts("import --format csv VENDALUX ab.csv");
  ASSERT_EQ(r.status, 0) << r.err << csv;
  std::vector<Customer> t = readTable();
  ASSERT_EQ(t.size(), 1u) << csv;
  EXPECT_EQ(Trimmed(t[0].fields["CUSTOMER"]), "PAT O'NEIL");
  EXPECT_EQ(t[0].fields["MAINPHONE"], "(617) 555-0100");
  // The whole memo is compared, so the order counts here: the note first, then the labelled line
  // for the value without a field, with CR LF between them and none at the end.
  EXPECT_EQ(t[0].memo, "a note\r\nE-mail: pat@acme.example");
}

// vCard 4.0 phones as URIs, a byte-order mark before the first card,
// lines ended by CR alone, and 12-hour times.
TEST_F(ExchangeTest, ReadsVCard4ByteOrderMarksCrLineEndsAndTwelveHourTimes) {
  // The line ends are a CR alone, so a reader that splits at LF would see the whole card as one
  // line. The first phone carries an extension as a URI parameter, the second has no TYPE.
  std::string card =
      "BEGIN:VCARD\rVERSION:4.0\rFN:Acme Widgets\rTEL;VALUE=uri;TYPE=work:tel:+1-617-555-0100;ext=123\r"
      "TEL;VALUE=uri:tel:+1-617-555-0199\rX-VENDALUX-NEXTCONTTI:2:30 PM\rEND:VCARD\r";
  WriteFile("in.vcf", "\xEF\xBB\xBF" + card);
  makeTable({});
  ToolRun r = contacts("import --format vcard VENDALUX in.vcf");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 imported, 0 skipped, 0 characters replaced by \"?\"\n");
  std::vector<Customer> t = readTable();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(Trimmed(t[0].fields["CUSTOMER"]), "ACME WIDGETS") << "the first card after the mark";
  // The leading 1 of +1-617-555-0100 is dropped, which leaves the ten digits the stored form
  // needs. The extension has no room there and goes to the memo together with its number.
  EXPECT_EQ(t[0].fields["MAINPHONE"], "(617) 555-0100");
  EXPECT_EQ(t[0].fields["SECPHONE"], "(617) 555-0199");
  EXPECT_EQ(Trimmed(t[0].fields["NEXTCONTTI"]), "14:30:00");
  EXPECT_NE(t[0].memo.find("Extension: +1-617-555-0100 ext. 123"), std::string::npos) << t[0].memo;

  // The hour 12 is the special case: 12:05 AM becomes 00:05:00, while 12:00:30 PM stays 12:00:30.
  // For other hours PM adds twelve, so 11 PM without minutes becomes 23:00:00. The marker is
  // accepted in small letters too.
  struct {
    const char* written;
    const char* stored;
  } times[] = {{"12:05 AM", "00:05:00"}, {"12:00:30 PM", "12:00:30"}, {"9:15 am", "09:15:00"}, {"11 PM", "23:00:00"}};
  std::string csv = "CUSTOMER,NEXTCONTTI\r\n";
  for (const auto& c : times) csv += std::string("T,") + c.written + "\r\n";
  WriteFile("times.csv", csv);
  // Starts again from an empty table, because the rows below are matched to the times by position.
  // The four rows have the same name and no UID, and must still be stored as four records.
  makeTable({});
  ASSERT_EQ(contacts("import --format csv VENDALUX times.csv").status, 0);
  t = readTable();
  ASSERT_EQ(t.size(), std::size(times));
  for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(Trimmed(t[i].fields["NEXTCONTTI"]), times[i].stored) << times[i].written;
}

// Every value of a card has a place: a field, a memo line that the next
// export writes back as its property, or the summary.
TEST_F(ExchangeTest, ValuesWithoutAFieldComeBackAsTheirPropertiesOrAreNamed) {
  // The first card names both a person and a company, so the company becomes the customer and the
  // person a contact. The second card is there for its PHOTO, which makes the summary add up over
  // cards: one embedded picture and one link give PHOTO two.
  WriteFile("in.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-1@example.com\r\nFN:Pat O'Neil\r\nORG:Acme Widgets;Sales\r\n"
            "EMAIL;TYPE=WORK:pat@acme.example\r\nURL:https://acme.example\r\nTITLE:Buyer\r\nBDAY:1970-01-02\r\n"
            "NICKNAME:Paddy\r\nCATEGORIES:VIP,EAST\r\nADR;TYPE=WORK:;Suite 5;1 Main St;Boston;MA;02110;USA\r\n"
            "TEL;TYPE=WORK:617-555-0100\r\nTEL:617-555-0101\r\nTEL;TYPE=CELL:617-555-0102\r\n"
            "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nLOGO;VALUE=uri:https://acme.example/logo.png\r\nNOTE:own note\r\n"
            "END:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bolt Inc\r\nPHOTO;VALUE=uri:https://bolt.example/p.png\r\nEND:VCARD\r\n");
  makeTable({});
  ToolRun r = contacts("import --format vcard VENDALUX in.vcf");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("left out: LOGO \xC3\x97" "1, PHOTO \xC3\x97" "2"), std::string::npos) << r.err;
  std::vector<Customer> t = readTable();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(Trimmed(t[0].fields["CONTACT1"]), "PAT O'NEIL") << "the person of a company's card";

  ASSERT_EQ(contacts("export --format vcard VENDALUX out.vcf").status, 0);
  std::string out = ReadFile("out.vcf");
  // Values held in fields come back in capitals, as in "1 MAIN ST", while "Suite 5" and the
  // nickname return as they were written. The third phone comes back unformatted and without its
  // CELL type. The department has no property of its own here, so it stays a line of the NOTE,
  // where \n is the vCard escape for a line break.
  for (const char* line : {"UID:card-1@example.com\r\n", "EMAIL:pat@acme.example\r\n", "URL:https://acme.example\r\n",
                           "TITLE:Buyer\r\n", "BDAY:1970-01-02\r\n", "NICKNAME:Paddy\r\n", "CATEGORIES:VIP,EAST\r\n",
                           "ADR;TYPE=WORK:;Suite 5;1 MAIN ST;BOSTON;MA;02110;USA\r\n", "TEL:617-555-0102\r\n",
                           "NOTE:own note\\nDepartment: Sales\r\n", "X-VENDALUX-CONTACT1:PAT O'NEIL\r\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;

  std::filesystem::create_directory("copy");
  ToolRun again = contacts("import --format vcard copy/VENDALUX out.vcf");
  ASSERT_EQ(again.status, 0) << again.err;
  ASSERT_EQ(contacts("export --format vcard copy/VENDALUX copy.vcf").status, 0);
  // The second export is compared with the first one and not with in.vcf, because the first import
  // already changed case and phone formats. From then on another trip must change nothing.
  EXPECT_EQ(ReadFile("copy.vcf"), out) << "a round trip keeps every value and the UIDs";
}

// The identity: unique, the same after an edit, a pack and a round trip,
// given to records another program appended, never reused.
TEST_F(ExchangeTest, IdentitiesSurviveEditsPacksAndRoundTrips) {
  makeTable(Sample());
  KeepIdentitiesFor("VENDALUX");
  std::vector<std::string> first = identities();
  // The count includes the deleted record: it keeps an identity until a pack removes it.
  ASSERT_EQ(first.size(), Sample().size());
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size()) << "unique";
  for (const std::string& id : first) EXPECT_TRUE(ValidIdentity(id)) << id;
  EXPECT_EQ(identities(), first) << "the same at every open";

  {  // an edit of every field of record 2, then a pack that removes record 3 (deleted in the sample)
    Record rec;
    USE("VENDALUX", rec);
    // The name and the number are both replaced, so an identity worked out from these values would
    // change here.
    GO(2);
    rec.setText("CUSTOMER", "RENAMED");
    rec.setText("CUSTNUMBER", "X-1");
    Replace();
    Pack();
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    CloseDatabases();
  }
  std::vector<std::string> packed = identities();
  // Record 4 has moved up to place 3, and its identity has to move with it. Had the identities
  // stayed with the record numbers, first[2] would turn up here in place of first[3].
  EXPECT_EQ(packed, (std::vector<std::string>{first[0], first[1], first[3]}));

  {  // A pack stopped after the table was packed, before its identities were:
     // the rows of the removed records are marked and go at the next open.
    std::string before = ReadFile("VENDALUX.UID");
    appendTo({Customer{{{"CUSTOMER", "SOON GONE"}}, "", true}});
    std::string marked = ReadFile("VENDALUX.UID");
    const size_t header = 65, row = 65;
    // The offsets used next rely on this layout, so it is checked first: 65 bytes of header, four
    // rows of 65 and one closing byte, 326 in all.
    ASSERT_EQ(marked.size(), header + 4 * row + 1);
    // An asterisk in the first byte of a row marks it as deleted, as in a dBase table. The fourth
    // row starts at 65 + 3 * 65 = 260 and belongs to the record just appended.
    marked[header + 3 * row] = '*';
    Record rec;
    USE("VENDALUX", rec);
    Pack();
    CloseDatabases();
    // The pack above finished normally, so the marked file is put back to bring about the halfway
    // state: three records in the table, four rows of identities. It has to wait until
    // CloseDatabases, when this process no longer holds the files.
    WriteFile("VENDALUX.UID", marked);
    EXPECT_EQ(identities(), packed);
    EXPECT_EQ(ReadFile("VENDALUX.UID").size(), before.size());
  }

  std::string uidFile = ReadFile("VENDALUX.UID");
  appendTo({Customer{{{"CUSTOMER", "BY ANOTHER PROGRAM"}}, "", false}});
  WriteFile("VENDALUX.UID", uidFile);  // as a dBase tool appends: the identities know nothing of it
  std::vector<std::string> grown = identities();
  ASSERT_EQ(grown.size(), 4u);
  // The table has four records and the restored file three rows. The rows that exist must stay
  // with their records, and the new record gets a fresh identity, which may not be that of the
  // record packed away earlier.
  EXPECT_EQ(std::vector<std::string>(grown.begin(), grown.begin() + 3), packed);
  EXPECT_TRUE(ValidIdentity(grown[3]));
  for (const std::string& id : first) EXPECT_NE(grown[3], id) << "never one handed out before";

  ASSERT_EQ(contacts("export --format vcard VENDALUX out.vcf").status, 0);
  std::filesystem::create_directory("copy");
  ASSERT_EQ(contacts("import --format vcard copy/VENDALUX out.vcf").status, 0);
  EXPECT_EQ(identities("copy/VENDALUX"), grown) << "an imported card keeps its UID";
  ToolRun twice = contacts("import --format vcard copy/VENDALUX out.vcf");
  EXPECT_EQ(twice.status, 0) << twice.err;
  // Records without an UID in the file would be appended again, as the equal rows of the times
  // test are. Here the four UIDs are found in the table, so the cards are skipped, and the tool
  // still reports success.
  EXPECT_EQ(twice.out, "0 imported, 4 skipped, 0 characters replaced by \"?\"\n");
  EXPECT_NE(twice.err.find("is in the table already"), std::string::npos) << twice.err;
  EXPECT_EQ(identities("copy/VENDALUX"), grown) << "importing again adds no second copy";

  // The table packed by another program: the rows no longer match.
  appendTo({Customer{{{"CUSTOMER", "ONE"}}, "", true}});
  uidFile = ReadFile("VENDALUX.UID");
  {
    Record rec;
    USE("VENDALUX", rec);
    Pack();
    CloseDatabases();
  }
  // The file put back has five rows for four records, and this time the test marks none of them.
  // Nothing tells which row belonged to the packed record, so matching by position could give a
  // customer the identity of another.
  WriteFile("VENDALUX.UID", uidFile);
  Record rec;
  USE("VENDALUX", rec);
  // The notices are read while the table is still open, and this check must stop the test before
  // element 0 is used on an empty list.
  ASSERT_FALSE(OpenNotices().empty());
  EXPECT_NE(OpenNotices()[0].find("every record got a new identity"), std::string::npos) << OpenNotices()[0];
  std::vector<std::string> renewed;
  for (uint32_t n = 1; n <= RecCount(); ++n) renewed.push_back(RecordIdentity(n));
  CloseDatabases();
  for (const std::string& id : renewed)
    EXPECT_EQ(std::count(grown.begin(), grown.end(), id), 0) << "new identities, not old ones on other records";
}

// Killed at a moment picked at random while it appends: the table holds
// all the cards or none, and the identities match the records.
TEST_F(ExchangeTest, AnImportKilledAtAnyMomentAddsAllOrNothing) {
  constexpr int Cards = 2000;
  std::string vcf;
  for (int i = 0; i < Cards; ++i)
    vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Customer " + std::to_string(i) + "\r\nNOTE:memo " + std::to_string(i) +
           "\r\nEND:VCARD\r\n";
  WriteFile("many.vcf", vcf);
  makeTable(Sample());
  const size_t before = readTable().size();
  // The seed differs from run to run, so a failure may not come back when the test is repeated.
  // The trial number in the messages tells only which turn failed.
  std::mt19937 random(std::random_device{}());
  const std::string tool = Tool("vendalux-contacts");
  int partial = 0, stopped = 0;
  for (int trial = 0; trial < 4; ++trial) {
    const uintmax_t start = std::filesystem::file_size("VENDALUX.DBF");
    // The kill point lies 1 to 600000 bytes beyond the present size of the table, drawn anew for
    // each trial, so that the import is stopped at different stages.
    const uintmax_t at = start + std::uniform_int_distribution<uintmax_t>(1, Cards * 300)(random);
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("import"), const_cast<char*>("--format"),
                    const_cast<char*>("vcard"),      const_cast<char*>("VENDALUX"), const_cast<char*>("many.vcf"),
                    nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The tool is started directly and not through a shell, so pid is the import itself and
    // SIGKILL strikes it and not a parent that would leave it running.
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // Kill once the table has grown past the chosen size, or never when
    // the import finishes first.
    int status = 0;
    bool exited = false;
    while (!exited) {
      // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended. The
      // loop can so watch the file and the process at the same time.
      exited = waitpid(pid, &status, WNOHANG) == pid;
      std::error_code ec;
      if (!exited && std::filesystem::file_size("VENDALUX.DBF", ec) >= at) {
        kill(pid, SIGKILL);
        // kill only sends the signal. Waiting here makes sure that the process is gone before the
        // table is read, and it leaves no zombie behind.
        waitpid(pid, &status, 0);
        exited = true;
        ++stopped;
      }
    }
    std::vector<Customer> t = readTable();
    // If records of the sample had been lost, the unsigned subtraction would wrap to a huge
    // number, which is neither 0 nor 2000 and fails the check as well.
    size_t added = t.size() - before;
    EXPECT_TRUE(added == 0 || added == Cards) << "trial " << trial << ": " << added << " of " << Cards;
    if (added != 0 && added != Cards) ++partial;
    EXPECT_EQ(identities().size(), t.size()) << "trial " << trial;
    for (size_t i = before; i < t.size(); ++i)
      ASSERT_EQ(t[i].memo, "memo " + std::to_string((i - before) % Cards)) << "trial " << trial;
    // Back to the sample for the next trial.
    makeTable(Sample());
  }
  EXPECT_EQ(partial, 0);
  // The number of kills is recorded and not checked, since a fast import may finish before it
  // reaches the chosen size.
  RecordProperty("killed", stopped);
}

// khard reads a directory of our cards, one per customer named by its UID,
// and a Radicale server takes every card and every event.
TEST_F(ExchangeTest, KhardAndRadicaleTakeEveryCardAndEvent) {
  makeTable(Sample());
  ASSERT_EQ(contacts("export --format vcard VENDALUX out.vcf").status, 0);
  ASSERT_EQ(contacts("export --format ics VENDALUX out.ics").status, 0);
  if (std::system("command -v khard >/dev/null") == 0) {
    std::filesystem::create_directories("book");
    std::string all = ReadFile("out.vcf");
    for (size_t at = all.find("BEGIN:VCARD"); at != std::string::npos; at = all.find("BEGIN:VCARD", at + 1)) {
      // The 11 is the length of "END:VCARD" with its CR LF, so the card keeps its last line end.
      // The UID then becomes the file name, which gives one file for each card.
      std::string card = all.substr(at, all.find("END:VCARD\r\n", at) + 11 - at);
      size_t uid = card.find("UID:") + 4;
      WriteFile("book/" + card.substr(uid, card.find("\r\n", uid) - uid) + ".vcf", card);
    }
    WriteFile("khard.conf", "[addressbooks]\n[[vx]]\npath = " + std::filesystem::current_path().string() +
                                "/book\n[general]\neditor = true\nmerge_editor = true\n");
    ToolRun k = run("HOME=$PWD timeout 120 khard -c khard.conf list --parsable");
    EXPECT_EQ(k.status, 0) << k.err;
    // One line for each live record of the sample: four less the deleted one.
    EXPECT_EQ(std::count(k.out.begin(), k.out.end(), '\n'), 3) << k.out << k.err;
    EXPECT_EQ(k.err.find("has no UID"), std::string::npos) << k.err;
  }
  // The skip comes after the khard checks, so they have run by then even where radicale is missing
  // and the test is reported as skipped.
  if (std::system("command -v radicale >/dev/null") != 0) GTEST_SKIP() << "radicale is not installed";
  // The script binds port 0 to get a free port from the system, releases it and hands it to the
  // server. An HTTP error counts as an answer too, as it shows that the server is up. Events are
  // cut out of out.ics one at a time and wrapped in the calendar's own head and tail, because each
  // PUT must carry a complete calendar.
  ToolRun p = python(R"(
import re, socket, subprocess, sys, time, urllib.request
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
server = subprocess.Popen(["radicale", "--server-hosts", "127.0.0.1:%d" % port, "--storage-filesystem-folder",
                           "radicale", "--auth-type", "none", "--rights-type", "authenticated"],
                          stdout=subprocess.DEVNULL, stderr=open("radicale.log", "w"))
base = "http://127.0.0.1:%d/vx/" % port
def call(method, path, body=b"", kind="text/plain"):
    req = urllib.request.Request(base + path, data=body, method=method, headers={"Content-Type": kind})
    try:
        return urllib.request.urlopen(req, timeout=10).status
    except urllib.error.HTTPError as e:
        return e.code
try:
    for _ in range(400):  # 20 s for the server to answer
        if server.poll() is not None:
            sys.exit("radicale stopped: " + open("radicale.log").read())
        try:
            urllib.request.urlopen("http://127.0.0.1:%d/" % port, timeout=1); break
        except urllib.error.HTTPError:
            break
        except OSError:
            time.sleep(0.05)
    else:
        sys.exit("radicale did not answer: " + open("radicale.log").read())
    mk = b'<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>'
    print("home", call("MKCOL", ""))
    print("book", call("MKCOL", "book/", mk, "application/xml"))
    print("cal", call("MKCALENDAR", "cal/"))
    text = open("out.vcf", encoding="utf-8", newline="").read()
    for card in re.findall(r"BEGIN:VCARD.*?END:VCARD\r\n", text, re.S):
        uid = re.search(r"\r\nUID:(.*?)\r\n", card).group(1)
        print("card", call("PUT", "book/%s.vcf" % uid, card.encode(), "text/vcard"))
    cal = open("out.ics", encoding="utf-8", newline="").read()
    head, tail = cal[:cal.index("BEGIN:VEVENT")], "END:VCALENDAR\r\n"
    for ev in re.findall(r"BEGIN:VEVENT.*?END:VEVENT\r\n", cal, re.S):
        uid = re.search(r"\r\nUID:(.*?)\r\n", ev).group(1)
        print("event", call("PUT", "cal/%s.ics" % uid, (head + ev + tail).encode(), "text/calendar"))
finally:
    server.terminate(); server.wait()
)");
  ASSERT_EQ(p.status, 0) << p.err << ReadFile("radicale.log");
  // 201 is the HTTP status for a resource created. The collections come first because the cards
  // and events are put inside them. Three cards are the live customers, and two events are those
  // among them with a next contact.
  EXPECT_EQ(p.out, "home 201\nbook 201\ncal 201\ncard 201\ncard 201\ncard 201\nevent 201\nevent 201\n") << ReadFile("radicale.log");
}

}  // namespace
}  // namespace vx::exchangetest

namespace vx::exchangetest {
namespace {

TEST_F(ExchangeTest, EveryToolExitsOneWhenStandardOutputCannotBeWritten) {
  // Writes to /dev/full fail as on a full disk. The output is often buffered, so the error may
  // appear only when it is flushed at the end, and a tool that ignores that would exit with 0.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const char* tool : {"vendalux-contacts", "vendalux-report", "vendalux-index", "vendalux-form", "vendalux-edit"}) {
    if (!std::filesystem::exists(Tool(tool))) continue;
    ToolRun r = run(Tool(tool) + " --help >/dev/full");
    EXPECT_EQ(r.status, 1) << tool;
    EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << tool << ": " << r.err;
  }
  makeTable({{{{"CUSTOMER", "ACME"}}, ""}});
  // The same with real data in place of the help text, since an export cut short and reported as a
  // success would pass for a complete one.
  ToolRun e = contacts("export --format vcard VENDALUX >/dev/full");
  EXPECT_EQ(e.status, 1) << e.err;
}

}  // namespace
}  // namespace vx::exchangetest
