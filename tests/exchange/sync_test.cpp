// vendalux-contacts sync: the state rules on their own, then the table
// and its vdirs kept in step, both ways, and once through a Radicale
// server with vdirsyncer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "exchange_fixture.h"
#include "tools/contacts/sync_rules.h"

namespace vx::exchangetest {
namespace {

using contacts::Decide;
using contacts::ItemState;
using contacts::SyncAction;
using vxtest::ReadFile;
using vxtest::WriteFile;

// Table test of Decide alone, with no files involved. Each row describes one item as both sides
// and the last sync see it, and names the expected action and conflict flag. Example: "changed in
// the program" has hash 2 for the table against a remembered 1, while the directory still has 1
// against 1, so only the file has to be written.
TEST(SyncRules, WhatCountsAsChangedAndWhatIsDone) {
  // Hashes: 1 as the last sync left a side, 2 changed since.
  struct Case {
    // Printed when a row fails, as the loop gives no other hint which row it was.
    const char* what;
    // Filled by position, so the order of ItemState's members matters here: present in the table,
    // in the directory, in the state; the table's hash and the directory's hash now; the two
    // remembered hashes; then, where given, whether both sides hold the same content. Only the row
    // of the event without a customer spells out a ninth value. A hash is 0 where that side or the
    // state has no such item.
    ItemState s;
    // Stands for --prefer vdir. It turns the outcome only where both sides have changed: the same
    // hashes 2, 2, 1, 1 give WriteFile without it and UpdateTable with it.
    bool preferDir;
    SyncAction action;
    // Set when the action overrides a change on the losing side. Two changes to the same content
    // are no conflict, and neither is a deletion of something the other side left unchanged.
    bool conflict;
  } cases[] = {
      {"unchanged on both sides", {true, true, true, 1, 1, 1, 1}, false, SyncAction::Nothing, false},
      {"changed in the program", {true, true, true, 2, 1, 1, 1}, false, SyncAction::WriteFile, false},
      {"changed in the directory", {true, true, true, 1, 2, 1, 1}, false, SyncAction::UpdateTable, false},
      {"changed on both: the program wins", {true, true, true, 2, 2, 1, 1}, false, SyncAction::WriteFile, true},
      {"changed on both: --prefer vdir", {true, true, true, 2, 2, 1, 1}, true, SyncAction::UpdateTable, true},
      {"changed on both to the same", {true, true, true, 2, 2, 1, 1, true}, false, SyncAction::Nothing, false},
      {"new in the program", {true, false, false, 2, 0, 0, 0}, false, SyncAction::WriteFile, false},
      {"new in the directory", {false, true, false, 0, 2, 0, 0}, false, SyncAction::AddToTable, false},
      {"new event of no customer", {false, true, false, 0, 2, 0, 0, false, false}, false, SyncAction::Foreign, false},
      {"file removed", {true, false, true, 1, 0, 1, 1}, false, SyncAction::DeleteInTable, false},
      {"file removed, customer changed", {true, false, true, 2, 0, 1, 1}, false, SyncAction::WriteFile, true},
      {"customer deleted", {false, true, true, 0, 1, 1, 1}, false, SyncAction::RemoveFile, false},
      {"customer deleted, card changed", {false, true, true, 0, 2, 1, 1}, false, SyncAction::RemoveFile, true},
      {"customer deleted, card changed, --prefer vdir", {false, true, true, 0, 2, 1, 1}, true, SyncAction::AddToTable, true},
      {"gone from both", {false, false, true, 0, 0, 1, 1}, false, SyncAction::Forget, false},
      // No state (a first sync, or a lost state file): both sides count as changed.
      {"first sync, equal", {true, true, false, 1, 1, 0, 0, true}, false, SyncAction::Nothing, false},
      {"first sync, different", {true, true, false, 1, 2, 0, 0, false}, false, SyncAction::WriteFile, true},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails, so a changed rule shows
  // all the rows it affects.
  for (const Case& c : cases) {
    contacts::SyncDecision d = Decide(c.s, c.preferDir);
    EXPECT_EQ(d.action, c.action) << c.what;
    EXPECT_EQ(d.conflict, c.conflict) << c.what;
  }
}

// Fixture for syncing a small table with the directories book and cal. Its helpers count records
// from 0, whereas GO counts from 1. They open the table and close it again on each call, so they
// must not be called while a test has the table open itself.
class SyncTest : public ExchangeTest {
 protected:
  // The three customers differ in what they should produce: record 0 has a next contact and so
  // gets a card and an event, record 1 gets a card only, and record 2 is marked deleted and gets
  // neither. The counts in the tests' expected output follow from this.
  void SetUp() override {
    makeTable({
        {{{"CUSTOMER", "ACME WIDGETS"}, {"MAINPHONE", "(617) 555-0100"}, {"NEXTCONTAC", "19920115"},
          {"NEXTCONTTI", "10:30:00"}},
         "a memo"},
        {{{"CUSTOMER", "BOLT INC"}}, ""},
        {{{"CUSTOMER", "GONE LTD"}}, "", true},
    });
  }
  ToolRun sync(const std::string& options = "") {
    return contacts("sync --contacts book --calendar cal " + options + " VENDALUX");
  }
  // The file name comes from the record's identity, which is read from the table at each call.
  // Deleted records are included, so the path of a card that should be gone can still be asked
  // for.
  std::string card(size_t record) { return "book/" + identities()[record] + ".vcf"; }
  std::string event(size_t record) { return "cal/" + identities()[record] + ".ics"; }
  // Stored fields are padded with blanks, which are cut here. For a field of blanks only,
  // find_last_not_of gives npos, npos + 1 wraps to 0 and the result is "", which is how a cleared
  // next contact reads.
  std::string field(size_t record, const char* name) {
    std::string v = readTable()[record].fields[name];
    return v.substr(0, v.find_last_not_of(' ') + 1);
  }
  // Replaces a line of a file that starts with `start`.
  void edit(const std::string& file, const std::string& start, const std::string& line) {
    // The search includes the line end before `start`, so only the beginning of a line matches,
    // and the file's first line cannot be edited this way.
    std::string text = ReadFile(file);
    size_t at = text.find("\r\n" + start) + 2;
    // A failed find gives npos, and adding 2 wraps it to 1. A real match is at least 2, so the
    // comparison with npos + 2 is unambiguous. The ASSERT leaves only this helper; the calling
    // test goes on.
    ASSERT_NE(at, std::string::npos + 2) << start << " in " << text;
    // Replaces up to the next CR LF but not the CR LF itself, so `line` is given without a line
    // end.
    text.replace(at, text.find("\r\n", at) - at, line);
    WriteFile(file, text);
  }
  // A change made on the program's side, through the table engine. The table is closed before
  // returning because the sync that follows is another process reading the files.
  void editCustomer(size_t record, const char* field, const std::string& value) {
    Record rec;
    USE("VENDALUX", rec);
    GO(uint32_t(record + 1));
    rec.setRaw(field, value);
    Replace();
    CloseDatabases();
  }
};

TEST_F(SyncTest, FirstSyncWritesEveryCardAndEventThenNothingIsChanged) {
  ToolRun first = sync();
  ASSERT_EQ(first.status, 0) << first.err;
  // "cards" in this line counts events too: two cards and one event make 3.
  EXPECT_EQ(first.out, "3 cards written, 0 customers changed, 0 added, 0 deleted, 0 conflicts\n");
  EXPECT_TRUE(std::filesystem::exists(card(0)));
  EXPECT_TRUE(std::filesystem::exists(card(1)));
  EXPECT_FALSE(std::filesystem::exists(card(2))) << "a deleted customer has no card";
  EXPECT_TRUE(std::filesystem::exists(event(0)));
  EXPECT_FALSE(std::filesystem::exists(event(1))) << "no next contact, no event";
  EXPECT_TRUE(std::filesystem::exists("VENDALUX.SYN"));
  // Taken after the first sync, so that the later comparisons show that neither a quiet sync nor
  // one without its state alters a byte.
  const std::string table = ReadFile("VENDALUX.DBF"), book = ReadFile(card(0));
  ToolRun again = sync();
  EXPECT_EQ(again.out, "0 cards written, 0 customers changed, 0 added, 0 deleted, 0 conflicts\n") << again.err;
  EXPECT_EQ(ReadFile("VENDALUX.DBF"), table);
  EXPECT_EQ(ReadFile(card(0)), book);

  // A lost state file is a first sync matching by identity: nothing equal changes.
  std::filesystem::remove("VENDALUX.SYN");
  // With no state, both sides count as changed and only their equal content keeps this from being
  // a conflict, as in the row "first sync, equal" above.
  ToolRun lost = sync();
  EXPECT_EQ(lost.out, "0 cards written, 0 customers changed, 0 added, 0 deleted, 0 conflicts\n") << lost.err;
  EXPECT_EQ(ReadFile("VENDALUX.DBF"), table);
}

TEST_F(SyncTest, ChangesOnEachSideReachTheOther) {
  ASSERT_EQ(sync().status, 0);
  // In the directory: a card changed, an event moved, a card added, a foreign file.
  std::string text = ReadFile(card(1));
  // The number is written with dashes on purpose: the table must get it in its own form, (303)
  // 555-0199.
  text.insert(text.find("END:VCARD"), "TEL;TYPE=WORK,VOICE:303-555-0199\r\n");
  WriteFile(card(1), text);
  edit(event(0), "DTSTART", "DTSTART:19920220T090000");
  // The file name differs from the UID, so the check of the new record's identity below shows
  // which of the two is used.
  WriteFile("book/from-phone.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:New Shop\r\nEND:VCARD\r\n");
  WriteFile("book/notes.txt", "not a card");
  ToolRun down = sync();
  ASSERT_EQ(down.status, 0) << down.err;
  // The 2 changed customers are record 1, by its card, and record 0, by its event. The foreign
  // text file enters no count and is reported on stderr only.
  EXPECT_EQ(down.out, "0 cards written, 2 customers changed, 1 added, 0 deleted, 0 conflicts\n") << down.err;
  EXPECT_NE(down.err.find("book/notes.txt is no card of ours; it is left alone"), std::string::npos) << down.err;
  EXPECT_EQ(field(1, "MAINPHONE"), "(303) 555-0199");
  EXPECT_EQ(field(0, "NEXTCONTAC"), "19920220");
  EXPECT_EQ(field(0, "NEXTCONTTI"), "09:00:00");
  EXPECT_EQ(field(0, "MAINPHONE"), "(617) 555-0100") << "nothing else taken from the calendar";
  // The new customer is appended as record 3, because the deleted record 2 keeps its place. The
  // name is stored in capitals.
  EXPECT_EQ(field(3, "CUSTOMER"), "NEW SHOP");
  EXPECT_EQ(identities()[3], "phone-1") << "the card's UID is the new customer's identity";
  EXPECT_EQ(ReadFile("book/notes.txt"), "not a card");

  // In the program: a customer changed, one deleted.
  editCustomer(0, "CITY", "BOSTON");
  {
    Record rec;
    USE("VENDALUX", rec);
    // Record number 2 is index 1 for the helpers, the customer whose card is checked below.
    GO(2);
    DeleteRec();
    CloseDatabases();
  }
  ToolRun up = sync();
  ASSERT_EQ(up.status, 0) << up.err;
  EXPECT_EQ(up.out, "2 cards written, 0 customers changed, 0 added, 0 deleted, 0 conflicts\n") << up.err;
  // The semicolons on both sides make this match a whole component of the card's address, not a
  // piece of other text.
  EXPECT_NE(ReadFile(card(0)).find(";BOSTON;"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(card(1))) << "the deleted customer's card is removed";

  // A card deleted in the directory, and an event: the customer is marked
  // deleted (never packed), the next contact cleared.
  std::filesystem::remove("book/from-phone.vcf");
  std::filesystem::remove(event(0));
  ToolRun removed = sync();
  ASSERT_EQ(removed.status, 0) << removed.err;
  // The removed event counts as a changed customer, since only its next contact is cleared; the
  // removed card counts as a deleted one.
  EXPECT_EQ(removed.out, "0 cards written, 1 customers changed, 0 added, 1 deleted, 0 conflicts\n") << removed.err;
  std::vector<Customer> t = readTable();
  // Must stop the test on failure, as t[3] is read next. Four records are the three from SetUp and
  // the one added from the phone's card.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_TRUE(t[3].deleted);
  EXPECT_EQ(field(0, "NEXTCONTAC"), "");
  // One more sync shows that the deletions were recorded in the state and are not applied or
  // reported again.
  ToolRun quiet = sync();
  EXPECT_EQ(quiet.out, "0 cards written, 0 customers changed, 0 added, 0 deleted, 0 conflicts\n") << quiet.err;
}

TEST_F(SyncTest, AChangeOnBothSidesKeepsTheOtherVersion) {
  ASSERT_EQ(sync().status, 0);
  const std::string file = card(1);
  // FN and ORG both carry the customer's name, so both are changed to keep the card consistent.
  edit(file, "FN", "FN:Bolt From The Phone");
  edit(file, "ORG", "ORG:Bolt From The Phone");
  editCustomer(1, "CITY", "DENVER");
  ToolRun dry = sync("--dry-run");
  EXPECT_EQ(dry.out, "dry run: 1 cards written, 0 customers changed, 0 added, 0 deleted, 1 conflicts\n") << dry.err;
  EXPECT_FALSE(std::filesystem::exists(file + ".conflict")) << "a dry run writes nothing";
  // The real run must report the same counts as the dry run, which also shows that the dry run
  // left the state as it was.
  ToolRun r = sync();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 cards written, 0 customers changed, 0 added, 0 deleted, 1 conflicts\n") << r.err;
  EXPECT_NE(ReadFile(file + ".conflict").find("FN:Bolt From The Phone"), std::string::npos);
  EXPECT_NE(ReadFile(file).find("FN:BOLT INC"), std::string::npos) << "the program's side wins";
  EXPECT_EQ(field(1, "CUSTOMER"), "BOLT INC");

  // The sync above made both sides agree again, so new edits on both are needed for a second
  // conflict. This time the card is to win.
  edit(file, "FN", "FN:Bolt Again");
  edit(file, "ORG", "ORG:Bolt Again");
  editCustomer(1, "CUSTTYPE", "DEALER");
  ToolRun prefer = sync("--prefer vdir");
  ASSERT_EQ(prefer.status, 0) << prefer.err;
  EXPECT_EQ(prefer.out, "0 cards written, 1 customers changed, 0 added, 0 deleted, 1 conflicts\n") << prefer.err;
  EXPECT_EQ(field(1, "CUSTOMER"), "BOLT AGAIN");
  EXPECT_EQ(field(1, "CUSTTYPE"), "DEALER") << "what the card does not say stays";
  // The name ending in .conflict is already taken by the first conflict, so this version gets the
  // suffix .2 and the earlier one survives, as the next check confirms.
  EXPECT_NE(ReadFile(file + ".conflict.2").find("X-VENDALUX-CUSTTYPE:DEALER"), std::string::npos)
      << "the program's version is kept, beside the earlier conflict";
  EXPECT_NE(ReadFile(file + ".conflict").find("FN:Bolt From The Phone"), std::string::npos);
}

TEST_F(SyncTest, ACardWhoseValuesDoNotFitIsNamedAtEverySyncAndChangesNothing) {
  ASSERT_EQ(sync().status, 0);
  const std::string table = ReadFile("VENDALUX.DBF");
  std::string text = ReadFile(card(1));
  text.insert(text.find("END:VCARD"), "X-VENDALUX-CUSTNUMBER:A NUMBER FAR TOO LONG\r\n");
  WriteFile(card(1), text);
  // The second round matters: if the refused card were recorded as synced, it would look unchanged
  // and the message would appear only once. The status stays 0, so one bad card does not fail the
  // whole sync.
  for (int round = 0; round < 2; ++round) {
    ToolRun r = sync();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("CUSTNUMBER: \"A NUMBER FAR TOO LONG\" is 21 characters long"), std::string::npos)
        << round << ": " << r.err;
    EXPECT_EQ(ReadFile("VENDALUX.DBF"), table) << round;
  }
}

// Up to a Radicale server and down again with vdirsyncer; the changes
// made on the server side through a second vdir.
TEST_F(SyncTest, ThroughRadicaleAndVdirsyncer) {
  if (std::system("command -v radicale >/dev/null && command -v vdirsyncer >/dev/null") != 0)
    GTEST_SKIP() << "radicale or vdirsyncer is not installed";
  // Changes travel from the table through book and cal to the server, on to phone_book and
  // phone_cal, and back the same way after the edits there. Failures leave through sys.exit with
  // their text on stderr, and the finally block stops the server in either case. HTTPError is
  // caught before OSError, its base class, because an error reply still means the server answers.
  // The raw string ends at the first closing parenthesis followed by a double quote, so the
  // program must not contain that pair.
  WriteFile("check.py", R"(
import os, re, socket, subprocess, sys, time, urllib.request
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
server = subprocess.Popen(["radicale", "--server-hosts", "127.0.0.1:%d" % port, "--storage-filesystem-folder",
                           "radicale", "--auth-type", "none", "--rights-type", "authenticated"],
                          stdout=subprocess.DEVNULL, stderr=open("radicale.log", "w"))
here = os.getcwd()
def conf(name, book, cal):
    open(name, "w").write(f"""
[general]
status_path = "{here}/{name}.status/"
[pair book]
a = "local_book"
b = "server_book"
collections = null
conflict_resolution = "a wins"
[storage local_book]
type = "filesystem"
path = "{here}/{book}/"
fileext = ".vcf"
[storage server_book]
type = "carddav"
url = "http://127.0.0.1:{port}/vx/book/"
[pair cal]
a = "local_cal"
b = "server_cal"
collections = null
conflict_resolution = "a wins"
[storage local_cal]
type = "filesystem"
path = "{here}/{cal}/"
fileext = ".ics"
[storage server_cal]
type = "caldav"
url = "http://127.0.0.1:{port}/vx/cal/"
""")
def run(*args):
    p = subprocess.run(list(args), capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        sys.exit(" ".join(args) + ": " + p.stdout + p.stderr)
    return p.stdout
def call(method, path, body=b"", kind="application/xml"):
    req = urllib.request.Request("http://127.0.0.1:%d/vx/%s" % (port, path), data=body, method=method,
                                 headers={"Content-Type": kind})
    return urllib.request.urlopen(req, timeout=10).status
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
        sys.exit("radicale did not answer")
    call("MKCOL", "")
    call("MKCOL", "book/", b'<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>')
    call("MKCALENDAR", "cal/")
    for d in ("book", "cal", "phone_book", "phone_cal"):
        os.makedirs(d, exist_ok=True)
    conf("office.conf", "book", "cal")
    conf("phone.conf", "phone_book", "phone_cal")
    tool = sys.argv[1]
    def sync_all():
        print(run(tool, "sync", "--contacts", "book", "--calendar", "cal", "VENDALUX").strip())
        for c in ("office.conf",):
            run("vdirsyncer", "-c", c, "discover"); run("vdirsyncer", "-c", c, "sync")
    sync_all()
    # The phone's side: its own vdir synced from the server.
    run("vdirsyncer", "-c", "phone.conf", "discover"); run("vdirsyncer", "-c", "phone.conf", "sync")
    cards = sorted(os.listdir("phone_book")); events = sorted(os.listdir("phone_cal"))
    print(len(cards), "cards", len(events), "events on the phone")
    for name in cards:
        path = "phone_book/" + name
        text = open(path, newline="").read()
        if "BOLT INC" in text:
            open(path, "w", newline="").write(text.replace("FN:BOLT INC", "FN:BOLT ON THE PHONE").replace("ORG:BOLT INC", "ORG:BOLT ON THE PHONE"))
    for name in events:
        path = "phone_cal/" + name
        text = open(path, newline="").read()
        open(path, "w", newline="").write(re.sub(r"DTSTART:\d{8}T\d{6}", "DTSTART:19920301T080000", text))
    run("vdirsyncer", "-c", "phone.conf", "sync")
    run("vdirsyncer", "-c", "office.conf", "sync")
    print(run(tool, "sync", "--contacts", "book", "--calendar", "cal", "VENDALUX").strip())
finally:
    server.terminate(); server.wait()
)");
  // Calls run directly because the python helper passes no arguments, and the program takes the
  // tool's path as sys.argv[1].
  ToolRun p = run(vxtest::Python() + " check.py " + Tool("vendalux-contacts"));
  ASSERT_EQ(p.status, 0) << p.out << p.err << ReadFile("radicale.log");
  // The program prints just these three lines, so the comparison is exact. The last one counts
  // record 1, renamed on its card, and record 0, whose event was moved.
  EXPECT_EQ(p.out,
            "3 cards written, 0 customers changed, 0 added, 0 deleted, 0 conflicts\n"
            "2 cards 1 events on the phone\n"
            "0 cards written, 2 customers changed, 0 added, 0 deleted, 0 conflicts\n")
      << p.err;
  EXPECT_EQ(field(1, "CUSTOMER"), "BOLT ON THE PHONE");
  // The event's start 19920301T080000 is split into the date field and the time field.
  EXPECT_EQ(field(0, "NEXTCONTAC"), "19920301");
  EXPECT_EQ(field(0, "NEXTCONTTI"), "08:00:00");
}

}  // namespace
}  // namespace vx::exchangetest
