// The main program when the disk fills up, the table is read-only or it
// was left unfinished: the user is told, nothing typed or stored is lost,
// and the program goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "customer/form.h"
#include "customer/index_set.h"
#include "tests/customer/main_screen_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/mounts.h"

namespace vx::customer {
namespace {

using vxtest::FileSizeLimit;
using vxtest::ReadFile;

// A full disk on Add: the box names the file and the reason, the table is
// as it was, the form comes back with what was typed, and once there is
// room the same entry is accepted.
TEST_F(MainScreen, AddThatCannotBeWrittenComesBackToTheFormWithWhatWasTyped) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  std::optional<FileSizeLimit> full;
  std::string before;
  keys("A");
  keys("new co<Enter>2 side st");
  check([&] {
    before = ReadFile("VENDALUX.DBF");
    full.emplace(before.size() + 5);  // room for part of a record
  });
  keys("<Ctrl-End>");
  check([&] {
    EXPECT_TRUE(screenHas("Sorry. VENDALUX.DBF could not be written.")) << row(11);
    EXPECT_TRUE(screenHas("File too large."));
    EXPECT_TRUE(screenHas("The record was not saved and the files are as they were."));
    EXPECT_EQ(ReadFile("VENDALUX.DBF"), before);
  });
  keys("x");
  check([&] {
    EXPECT_EQ(at(18, 5, 6), "NEW CO");
    EXPECT_EQ(at(18, 6, 10), "2 SIDE ST ");
    EXPECT_TRUE(editingCustomerField());
    full.reset();
  });
  keys("<Ctrl-End>");
  check([&] { EXPECT_EQ(at(2, 24, 19), "Record # :  2 of  2"); });
  keys("Q");
  EXPECT_EQ(run(), 0);
  DbfFile f = readDbf("VENDALUX.DBF");
  ASSERT_EQ(f.count, 2u);
  EXPECT_EQ(f.records[1], recordBytes({{"CUSTOMER", "NEW CO"}, {"STREET", "2 SIDE ST"}, {"FIRSTCDATE", "        "}}));
  EXPECT_EQ(ReadFile("VENDALUX.DBF").size(), 32u + 25 * 32 + 1 + 2 * 332 + 1) << "no piece of a record left";
}

// Esc after a failed write leaves the table without the entry and the
// record that was current on the screen.
TEST_F(MainScreen, EscAfterAFailedAddLeavesTheTableAsItWas) {
  makeTable({{{"CUSTOMER", "ONE"}}});
  const std::string before = ReadFile("VENDALUX.DBF");
  std::optional<FileSizeLimit> full;
  keys("A");
  keys("new co");
  check([&] { full.emplace(before.size() + 5); });
  keys("<Ctrl-End>");
  keys("x");
  keys("<Esc>");
  check([&] {
    full.reset();
    EXPECT_EQ(at(18, 5, 6), "ONE   ");
    EXPECT_EQ(at(2, 24, 19), "Record # :  1 of  1");
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(ReadFile("VENDALUX.DBF").substr(32), before.substr(32));
}

// A read-only table, or a read-only memo file beside it, is said at
// start-up; Add, Edit, Del and memo editing are refused with a message
// and the files stay as they were.

class ReadOnly : public MainScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReadOnly, IsSaidAtStartUpAndEveryChangeIsRefused) {
  makeTable({{{"CUSTOMER", "ONE"}, {"MEMO", "a memo"}}});
  ASSERT_EQ(::chmod(GetParam(), 0444), 0);
  const std::string dbf = ReadFile("VENDALUX.DBF"), dbt = ReadFile("VENDALUX.DBT");
  const std::string refusal = "VENDALUX.DBF is opened read-only: customers and their memos";
  check([&] { EXPECT_TRUE(screenHas("is opened read-only")) << row(11) << "\n" << row(12); });
  keys("x");
  for (const char* command : {"A", "D", "EE", "EM", "EH"}) {
    keys(std::string(1, command[0]));
    if (command[1]) keys(std::string(1, command[1]));
    check([&, command] { EXPECT_TRUE(screenHas(refusal)) << command; });
    keys("x");
  }
  check([&] { EXPECT_EQ(at(18, 5, 4), "ONE "); });
  keys("Q");
  EXPECT_EQ(run(), 0);
  ::chmod(GetParam(), 0644);
  EXPECT_EQ(ReadFile("VENDALUX.DBF"), dbf);
  EXPECT_EQ(ReadFile("VENDALUX.DBT"), dbt);
}

INSTANTIATE_TEST_SUITE_P(TableOrMemoFile, ReadOnly, ::testing::Values("VENDALUX.DBF", "VENDALUX.DBT"));

// A Del whose pack cannot be written (here a directory stands where the
// packed copy goes): the mark is written, the box says the pack was not,
// the table holds every customer (the one marked deleted), and the next
// Del, once the way is clear, packs both.
TEST_F(MainScreen, ADelWhosePackCannotBeWrittenKeepsTheTableAndPacksLater) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}, {{"CUSTOMER", "THREE"}}});
  std::filesystem::create_directory("VENDALUX.PK$");
  keys("B");
  keys("D");
  keys("y");
  check([&] {
    EXPECT_TRUE(screenHas("Sorry. VENDALUX.PK$ could not be written."));
    EXPECT_TRUE(screenHas("The pack was not saved and the files are as they were."));
    EXPECT_EQ(readDbf("VENDALUX.DBF").count, 3u);
    std::filesystem::remove("VENDALUX.PK$");
  });
  keys("x");
  keys("D");
  keys("y");
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readDbf("VENDALUX.DBF").count, 1u);
  EXPECT_FALSE(std::filesystem::exists("VENDALUX.PK$"));
}

// A read-only data directory (a read-only mount): the program opens what
// it can read, says it is read-only, shows the customers in the index's
// order (in record order when the index is missing and cannot be built)
// and refuses every change; no file changes.
TEST_F(MainScreen, AReadOnlyDirectoryIsUsedForLookingAndEveryChangeIsRefused) {
  makeTable({{{"CUSTOMER", "ZED"}, {"MEMO", "a memo"}}, {{"CUSTOMER", "ADAMS"}}});
  keys("Q");
  ASSERT_EQ(run(), 0);  // the indexes built
  auto snapshot = [] {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) files[e.path().filename()] = ReadFile(e.path());
    return files;
  };
  const std::string refusal = "VENDALUX.DBF is opened read-only: customers and their memos";
  for (bool withIndexes : {true, false}) {
    SCOPED_TRACE(withIndexes ? "with its indexes" : "without them");
    if (!withIndexes)
      for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".IND") std::filesystem::remove(e.path());
    const auto before = snapshot();
    vxtest::ReadOnlyMount readOnly(scratch_.str());
    if (!readOnly.ok()) GTEST_SKIP() << "a read-only bind mount cannot be made here";
    check([&] { EXPECT_TRUE(screenHas("is opened read-only")); });
    keys("x");
    check([&] { EXPECT_EQ(at(18, 5, 5), withIndexes ? "ADAMS" : "ZED  "); });
    for (const char* command : {"A", "D", "EE", "EM"}) {
      keys(std::string(1, command[0]));
      if (command[1]) keys(std::string(1, command[1]));
      check([&, command] { EXPECT_TRUE(screenHas(refusal)) << command; });
      keys("x");
    }
    keys("Q");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(snapshot(), before);
  }
}

// A record written before its count (a stop between the two) is counted
// again at start-up, with a message.
TEST_F(MainScreen, RecordOfAnInterruptedAddIsRecoveredAtStartUp) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  std::string dbf = ReadFile("VENDALUX.DBF");
  dbf[4] = 1;
  vxtest::WriteFile("VENDALUX.DBF", dbf);
  check([&] { EXPECT_TRUE(screenHas("1 record recovered after an interruption in VENDALUX.DBF.")); });
  keys("x");
  keys("B");
  check([&] { EXPECT_EQ(at(2, 24, 19), "Record # :  2 of  2"); });
  keys("Q");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readDbf("VENDALUX.DBF").count, 2u);
}

// The 1,000,000th customer is refused before anything is typed or
// written: index keys number records in six digits.
TEST_F(MainScreen, AddToAFullTableIsRefusedBeforeAnythingIsWritten) {
  CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
  {
    std::string dbf = ReadFile("VENDALUX.DBF");
    for (int i = 0; i < 4; ++i) dbf[size_t(4 + i)] = char((MaxIndexedRecords >> (8 * i)) & 0xFF);
    dbf.pop_back();
    vxtest::WriteFile("VENDALUX.DBF", dbf);
    // The records are blank bytes of a sparse file: only their number counts here.
    ASSERT_EQ(::truncate("VENDALUX.DBF", off_t(dbf.size()) + off_t(MaxIndexedRecords) * 332), 0);
  }
  const auto size = ReadFile("VENDALUX.DBT").size();
  Select(1);
  USE("VENDALUX", CustomerRecord);
  ASSERT_EQ(RecCount(), MaxIndexedRecords);
  bool told = false;
  check([&] { told = screenHas("VENDALUX.DBF holds 999999 customers, the most its indexes"); });
  keys("x");
  CustomerForm(FormMode::Add);
  EXPECT_TRUE(told);
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(RecCount(), MaxIndexedRecords);
  CloseDatabases();
  struct stat st {};
  ASSERT_EQ(::stat("VENDALUX.DBF", &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), 32u + 25 * 32 + 1 + uint64_t(MaxIndexedRecords) * 332);
  EXPECT_EQ(ReadFile("VENDALUX.DBT").size(), size);
}

}  // namespace
}  // namespace vx::customer
