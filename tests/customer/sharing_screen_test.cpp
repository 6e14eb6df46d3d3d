// The main screen beside other copies of the program: a customer another
// copy is changing is refused with a message, and what other copies
// wrote shows at the next pass of the command loop.
#include <fcntl.h>
#include <unistd.h>

#include "customer/shared_edit.h"
#include "main_screen_fixture.h"
#include "platform/core/locks.h"

namespace vx::customer {
namespace {

constexpr uint64_t RecordLock = LockRegion + 16;  // + n: record n, as the table layer locks it

// Another copy's hold on a record of VENDALUX.DBF.
struct OtherCopy {
  OtherCopy() { EXPECT_EQ(file.open("VENDALUX.DBF", FileMode::ReadWrite), 0); }
  bool hold(uint32_t recNo) { return LockRange(file, RecordLock + recNo, 1, LockKind::Exclusive, false) == 0; }
  void release(uint32_t recNo) { UnlockRange(file, RecordLock + recNo, 1); }
  // Writes over the start of record n's street, as its Edit would (the
  // street is in no index, so the indexes stay as they are).
  void setStreet(uint32_t recNo, const std::string& street) {
    unsigned char h[12];
    size_t got = 0;
    ASSERT_EQ(file.readAt(0, h, sizeof h, &got), 0);
    const uint64_t headerLen = h[8] | h[9] << 8, recordLen = h[10] | h[11] << 8;
    int offset = 1;
    for (const FieldSpec& f : CustomerFieldSpecs()) {
      if (f.name == "STREET") break;
      offset += f.length;
    }
    ASSERT_EQ(file.writeAt(headerLen + (recNo - 1) * recordLen + uint64_t(offset), street.data(), street.size()), 0);
  }
  void markDeleted(uint32_t recNo) {
    unsigned char h[12];
    size_t got = 0;
    ASSERT_EQ(file.readAt(0, h, sizeof h, &got), 0);
    const uint64_t headerLen = h[8] | h[9] << 8, recordLen = h[10] | h[11] << 8;
    ASSERT_EQ(file.writeAt(headerLen + (recNo - 1) * recordLen, "*", 1), 0);
  }
  File file;
};

TEST_F(MainScreen, ACustomerAnotherCopyIsChangingIsRefusedAndNothingIsLost) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  OtherCopy other;
  ASSERT_TRUE(other.hold(1));  // record 1, ONE, the first in name order
  keys("E");
  keys("E");
  check([&] { EXPECT_TRUE(screenHas(CustomerBusyMessage)) << row(12); });
  keys("x");
  keys("D");
  check([&] {
    EXPECT_TRUE(screenHas(CustomerBusyMessage)) << "Del is refused too";
    EXPECT_FALSE(screenHas("Do you really want to delete"));
  });
  keys("x");
  check([&] {
    other.setStreet(1, "MAIN ST");  // what the other copy saved
    other.release(1);
  });
  keys("E");
  keys("E");
  check([&] { EXPECT_EQ(at(18, 6, 7), "MAIN ST") << "the form shows the record as the file holds it now"; });
  keys("<Ctrl-Y>FIRST<Ctrl-End>");
  keys("Q");
  EXPECT_EQ(run(), 0);
  DbfFile f = readDbf("VENDALUX.DBF");
  ASSERT_EQ(f.count, 2u);
  EXPECT_EQ(f.records[0].substr(1, 5), "FIRST");
  EXPECT_NE(f.records[0].find("MAIN ST"), std::string::npos) << "the other copy's change is kept";
  EXPECT_EQ(f.records[1].substr(1, 3), "TWO");
}

TEST_F(MainScreen, WhatAnotherCopyWroteShowsAtTheNextCommand) {
  makeTable({{{"CUSTOMER", "ONE"}}, {{"CUSTOMER", "TWO"}}});
  OtherCopy other;
  check([&] {
    EXPECT_EQ(at(18, 5, 3), "ONE");
    other.setStreet(1, "MAIN ST");
    other.markDeleted(1);
  });
  keys("<Esc>");  // a pass of the command loop that does nothing
  check([&] {
    EXPECT_EQ(at(18, 6, 7), "MAIN ST");
    EXPECT_TRUE(screenHas("DELETED")) << "a customer another copy deleted shows as deleted";
  });
  keys("Q");
  EXPECT_EQ(run(), 0);
}

}  // namespace
}  // namespace vx::customer
