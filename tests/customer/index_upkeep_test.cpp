// The eight index files built at start-up follow every change whichever
// file orders the table: a model of the table (the fields the keys are
// made of) goes through random Adds, Edits of every key field, Dels with
// their pack, edits made while moving in index order as the browse does,
// changes of the open order and restarts; then every one of the eight
// orders is walked and compared with the model sorted, and every file
// passes the integrity check, open and after the table is closed.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "customer/customer_table.h"
#include "customer/index_set.h"
#include "customer/safe_write.h"
#include "platform/entry/dates.h"
#include "tests/customer/main_screen_fixture.h"

namespace vx::customer {
namespace {

namespace fs = std::filesystem;

// The ten fields the twelve files are keyed on.
constexpr std::array<const char*, 10> KeyFields = {"CUSTOMER", "ZIP",       "MAINPHONE", "CUSTTYPE", "CUSTNUMBER",
                                                   "LASTCDATE", "NEXTCONTAC", "LASTSALE", "CITY",     "STATE"};
bool isDate(std::string_view field) { return field == "LASTCDATE" || field == "NEXTCONTAC" || field == "LASTSALE"; }

// The eight kept up to date, with the field and the form of their key
// text (dates in month/day/year, two-digit years).
struct Kept {
  const char* file;
  const char* field;
  KeyText form;
  char code;
};
constexpr std::array<Kept, 8> KeptFiles{{
    {"VENDALUX.IND", "CUSTOMER", KeyText::Stored, '1'},
    {"PHONE.IND", "MAINPHONE", KeyText::Stored, '3'},
    {"LAST.IND", "LASTCDATE", KeyText::YearFirst, '6'},
    {"DATE.IND", "NEXTCONTAC", KeyText::YearFirst, '7'},
    {"NALAST.IND", "LASTCDATE", KeyText::Shown, '9'},
    {"NADATE.IND", "NEXTCONTAC", KeyText::Shown, 'A'},
    {"CITY.IND", "CITY", KeyText::Stored, 'C'},
    {"STATE.IND", "STATE", KeyText::Stored, 'D'},
}};

// A customer of the model: each key field as stored (dates YYYYMMDD or
// blank).
using Customer = std::map<std::string, std::string>;

// The key text the model expects: the first 13 characters, upper case.
std::string expectedText(const Customer& c, const Kept& k) {
  const std::string& v = c.at(k.field);
  std::string text;
  if (k.form == KeyText::Stored) {
    text = v;
  } else if (v.find_first_not_of(' ') == std::string::npos) {
    text = k.form == KeyText::YearFirst ? "  .  .  " : "  /  /  ";
  } else {
    const std::string yy = v.substr(2, 2), mm = v.substr(4, 2), dd = v.substr(6, 2);
    text = k.form == KeyText::YearFirst ? yy + "." + mm + "." + dd : mm + "/" + dd + "/" + yy;
  }
  text.resize(KeyTextWidth, ' ');
  for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

class IndexUpkeep : public MainScreen {
 protected:
  void SetUp() override {
    MainScreen::SetUp();
    InitToolkit();
    InitIndexEngine();
    InitDates();
    CreateDbf("VENDALUX.DBF", CustomerFieldSpecs());
    OpenCustomerTable();
  }

  std::string randomText(int maxLen) {
    static const char letters[] = "abcxyzABCXYZ ";
    std::uniform_int_distribution<int> len(0, maxLen);
    std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
    std::string s(size_t(len(rng_)), ' ');
    for (char& ch : s) ch = letters[pick(rng_)];
    // Long texts that agree in their first 13 characters.
    if (maxLen > 13 && pick(rng_) < 3) s = "INTERNATIONAL" + s;
    return s;
  }
  std::string randomDate() {
    std::uniform_int_distribution<int> kind(0, 5), year(1989, 1993), month(1, 12), day(1, 28);
    if (kind(rng_) == 0) return std::string(8, ' ');
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", year(rng_), month(rng_), day(rng_));
    return buf;
  }
  std::string randomValue(std::string_view field) { return isDate(field) ? randomDate() : randomText(18); }

  // Puts the model's value in the record variable as the form would.
  void setField(std::string_view field, const std::string& value) {
    if (isDate(field)) {
      CustomerRecord.setRaw(field, value);
    } else {
      std::string v = value;
      const FieldInfo& f = CustomerRecord.layout()->field(CustomerRecord.fieldNo(field));
      v.resize(size_t(f.length), ' ');
      CustomerRecord.setText(field, v);
    }
  }

  // The model keeps each value as stored (cut or padded to the field).
  Customer stored(const std::string& field, const std::string& value, Customer c) {
    std::string v = value;
    if (!isDate(field)) {
      const FieldInfo& f = CustomerRecord.layout()->field(CustomerRecord.fieldNo(field));
      v.resize(size_t(f.length), ' ');
    }
    c[field] = v;
    return c;
  }

  void add(Customer c) {
    ClearRecord();
    for (const auto& [field, value] : c) setField(field, value);
    Append();
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    ReindexAfterAdd();
    Customer kept;
    for (const auto& [field, value] : c) kept = stored(field, value, kept);
    model_.push_back(kept);
  }
  void addRandom() {
    Customer c;
    for (const char* f : KeyFields) c[f] = randomValue(f);
    add(c);
  }
  // Edits one key field of a record reached by number, or by moving in the
  // open order as the browse moves (its edits are replaces of the record
  // it stands on).
  void editRandom(bool byMoving) {
    if (model_.empty()) return;
    std::uniform_int_distribution<size_t> which(1, model_.size());
    std::uniform_int_distribution<size_t> field(0, KeyFields.size() - 1);
    if (byMoving) {
      GoTop();
      for (size_t steps = which(rng_) - 1; steps > 0 && !dEOF(); --steps) SKIP(1);
      if (dEOF()) GoBottom();
    } else {
      GO(uint32_t(which(rng_)));
    }
    const std::string f = KeyFields[field(rng_)];
    const std::string v = randomValue(f);
    setField(f, v);
    Replace();
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    model_[RecNo() - 1] = stored(f, v, model_[RecNo() - 1]);
  }
  void deleteRandom() {
    if (model_.empty()) return;
    std::uniform_int_distribution<size_t> which(1, model_.size());
    const size_t r = which(rng_);
    GO(uint32_t(r));
    DeleteAndPack();
    model_.erase(model_.begin() + std::ptrdiff_t(r - 1));
  }
  void openRandomOrder() {
    std::uniform_int_distribution<size_t> which(0, KeptFiles.size() - 1);
    const Kept& k = KeptFiles[which(rng_)];
    const CustomerIndexFile* f = IndexFileNamed(k.file);
    OpenIndex(k.file, f->keyMaker, k.code);
  }

  // Every order walked against the model, and every open file checked.
  void expectEveryOrder(const std::string& when) {
    SCOPED_TRACE(when);
    for (int slot = 1; slot <= 8; ++slot) EXPECT_EQ(CheckIndex(slot), std::vector<std::string>{}) << slot;
    for (const Kept& k : KeptFiles) {
      std::vector<std::pair<std::string, uint32_t>> expected;
      for (size_t i = 0; i < model_.size(); ++i) expected.emplace_back(expectedText(model_[i], k), uint32_t(i + 1));
      std::sort(expected.begin(), expected.end());
      std::vector<uint32_t> want;
      for (const auto& e : expected) want.push_back(e.second);
      OpenIndex(k.file, IndexFileNamed(k.file)->keyMaker, k.code);
      std::vector<uint32_t> walked;
      for (GoTop(); !dEOF() && walked.size() <= model_.size(); SKIP(1)) walked.push_back(RecNo());
      EXPECT_EQ(walked, want) << k.file;
    }
  }
  void expectFilesCheckCleanClosed() {
    CloseDatabases();
    Record rec;
    USE("VENDALUX", rec);
    for (const Kept& k : KeptFiles)
      EXPECT_EQ(CheckIndexFile(k.file, IndexFileNamed(k.file)->keyMaker), std::vector<std::string>{}) << k.file;
    CloseDatabases();
  }

  std::mt19937 rng_{20270104};
  std::vector<Customer> model_;
};

TEST_F(IndexUpkeep, EveryOrderFollowsRandomChanges) {
  for (int i = 0; i < 12; ++i) addRandom();
  std::uniform_int_distribution<int> op(0, 99);
  for (int step = 0; step < 400; ++step) {
    const int o = op(rng_);
    if (o < 30)
      addRandom();
    else if (o < 55)
      editRandom(false);
    else if (o < 75)
      editRandom(true);
    else if (o < 85)
      deleteRandom();
    else if (o < 97)
      openRandomOrder();
    else {
      // Quit and start again.
      CloseDatabases();
      OpenCustomerTable();
    }
    if (HasFatalFailure()) return;
    if (step % 100 == 99) expectEveryOrder("after step " + std::to_string(step + 1));
  }
  expectEveryOrder("at the end");
  expectFilesCheckCleanClosed();
}

// Keys that arrive in order (next-contact dates later and later, names
// appended at the end) keep the trees shallow: the files check clean and
// follow the model, and no file is deeper than twice what a build gives.
TEST_F(IndexUpkeep, KeysAddedInOrderKeepTheTreesShallow) {
  for (int i = 0; i < 600; ++i) {
    char name[32], date[32];
    std::snprintf(name, sizeof name, "N%06d", i);
    std::snprintf(date, sizeof date, "1991%02d%02d", 1 + i / 28 % 12, 1 + i % 28);
    add({{"CUSTOMER", name}, {"ZIP", ""}, {"MAINPHONE", name}, {"CUSTTYPE", ""}, {"CUSTNUMBER", ""},
         {"LASTCDATE", date}, {"NEXTCONTAC", date}, {"LASTSALE", "        "}, {"CITY", ""}, {"STATE", ""}});
    if (HasFatalFailure()) return;
  }
  expectEveryOrder("600 in order");
  CloseDatabases();
  for (const char* file : {"VENDALUX.IND", "PHONE.IND", "DATE.IND", "LAST.IND"}) {
    // The depth of every node, from the parent links of the file itself.
    const std::string bytes = vxtest::ReadFile(file);
    const size_t nodeSize = KeyLength + 21;
    const size_t nodes = bytes.size() / nodeSize - 1;
    auto parentOf = [&](size_t n) {
      int32_t p = 0;
      std::memcpy(&p, bytes.data() + n * nodeSize + 16, 4);
      return size_t(p);
    };
    size_t deepest = 0;
    for (size_t n = 1; n <= nodes; ++n) {
      size_t depth = 0;
      for (size_t at = n; parentOf(at) != 0 && depth <= nodes; at = parentOf(at)) ++depth;
      deepest = std::max(deepest, depth);
    }
    EXPECT_LE(deepest, 2u * 10u) << file << ": a build of 600 is 10 deep";
  }
}

// A Del renumbers the eight files from their own entries: each is then
// byte for byte the file a build over the packed table writes, and checks
// clean. The table crosses 100 and 10 records so that record numbers in
// the keys lose a digit; the trees are first reshaped by edits (a Del does
// not start from a build's tree); one pack removes several records at
// once. Beside them, two files whose keys do not end in a right-aligned
// record number (none, and one padded with zeros) are rebuilt from the
// table after the pack and agree with it too.
TEST_F(IndexUpkeep, ADelRenumbersTheKeptFilesAsABuildWritesThem) {
  for (int i = 0; i < 104; ++i) addRandom();
  for (int i = 0; i < 60; ++i) editRandom(i % 2 == 0);
  if (HasFatalFailure()) return;
  const KeyMaker plainKey = [] { return KeyCustomer().substr(0, KeyTextWidth); };
  const KeyMaker zeroPaddedKey = [] {
    char n[16];
    std::snprintf(n, sizeof n, "%06u", unsigned(RecNo()));
    return KeyCustomer().substr(0, KeyTextWidth) + n;
  };
  const std::vector<std::pair<std::string, KeyMaker>> others = {{"PLAIN.IND", plainKey}, {"PADDED.IND", zeroPaddedKey}};
  for (size_t i = 0; i < others.size(); ++i) {
    MakeIndex(others[i].first, others[i].second);
    Set_Index_To(others[i].first, others[i].second, int(9 + i));
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  }

  auto expectAsBuilt = [&](const std::string& when) {
    SCOPED_TRACE(when);
    for (int slot = 1; slot <= 10; ++slot) EXPECT_EQ(CheckIndex(slot), std::vector<std::string>{}) << slot;
    std::vector<std::pair<std::string, KeyMaker>> files = others;
    for (const Kept& k : KeptFiles) files.emplace_back(k.file, IndexFileNamed(k.file)->keyMaker);
    for (const auto& [file, keyMaker] : files) {
      MakeIndex("FRESH.IND", keyMaker);
      ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
      EXPECT_TRUE(vxtest::ReadFile(file) == vxtest::ReadFile("FRESH.IND")) << file << " differs from a build";
      EXPECT_EQ(CheckIndexFile(file, keyMaker), std::vector<std::string>{}) << file;
    }
  };
  for (uint32_t r : {3u, 1u, 101u, 50u}) {
    GO(r);
    DeleteAndPack();
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    model_.erase(model_.begin() + std::ptrdiff_t(r - 1));
    expectAsBuilt("after the Del of record " + std::to_string(r));
  }
  // Several removed by one pack: 100 become 94.
  for (uint32_t r : {98u, 60u, 12u, 11u, 10u, 2u}) {
    GO(r);
    DeleteRec();
    model_.erase(model_.begin() + std::ptrdiff_t(r - 1));
  }
  Pack();
  ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
  ASSERT_EQ(RecCount(), 94u);
  expectAsBuilt("after one pack of six");
  // Closed for the walk of the orders, which opens the kept files alone.
  for (int slot = 9; slot <= 10; ++slot) Set_Index_To("", nullptr, slot);
  expectEveryOrder("after the packs");
}

// An edit made in the table browser moves the customer in the kept files
// as an Edit does: the city is changed there, and CITY.IND, not open
// while the browser runs in customer order, has the new city.
TEST_F(MainScreen, ABrowseEditMovesTheKeyInTheKeptFiles) {
  makeTable({{{"CUSTOMER", "ACME CORP"}, {"CITY", "ZURICH"}}, {{"CUSTOMER", "BOLT INC"}, {"CITY", "MADRID"}}});
  keys("E");
  keys("F");
  check([&] { EXPECT_EQ(at(3, 4, 9), "ACME CORP"); });
  keys("<Right><Right><Enter><Ctrl-Y>aachen<Enter>");
  keys("<Esc>");
  keys("Q");
  EXPECT_EQ(run(), 0);
  Record rec;
  USE("VENDALUX", rec);
  for (const char* file : {"VENDALUX.IND", "PHONE.IND", "LAST.IND", "NALAST.IND", "STATE.IND", "DATE.IND",
                           "NADATE.IND", "CITY.IND"})
    EXPECT_EQ(CheckIndexFile(file, IndexFileNamed(file)->keyMaker), std::vector<std::string>{}) << file;
  Set_Index_To("CITY.IND", KeyCity, 1);
  GoTop();
  EXPECT_EQ(rec.text("CITY").substr(0, 6), "aachen") << "ACME CORP's new city sorts first (keys are upper case)";
  CloseDatabases();
}

}  // namespace
}  // namespace vx::customer
