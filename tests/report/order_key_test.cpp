// The keys vendalux-report --order builds, as the application's key
// makers build them.
#include <gtest/gtest.h>

#include "platform/entry/dates.h"
#include "platform/table/table.h"
#include "tools/report/order_key.h"

namespace vx {
namespace {

// Checks that the year moves to the front whatever the country's order of day and month. An empty
// date keeps its blanks, and country 81, already year first, keeps its slashes.
TEST(OrderKey, YearFirstInEveryDateFormat) {
  struct {
    int country;
    bool century;
    const char* display;
    const char* key;
  } cases[] = {
      {1, false, "12/25/91", "91.12.25"},   {1, false, "  /  /  ", "  .  .  "},
      {44, false, "25/12/91", "91.12.25"},  {49, false, "25.12.91", "91.12.25"},
      {81, false, "91/12/25", "91/12/25"},  {1, true, "12/25/1991", "1991.12.25"},
  };
  for (const auto& c : cases) {
    SetCountry(c.country);
    SetCentury(c.century);
    EXPECT_EQ(YearFirstDate(c.display), c.key) << c.country << " " << c.display;
  }
  // The last case leaves the century switched on; both settings outlive the test, so they are put
  // back.
  SetCountry(1);
  SetCentury(false);
}

// The key is 13 characters of text plus the record number right-aligned in 6, always 19 here.
// "acme widgets and gadgets" is cut after the blank behind WIDGETS. Fields are counted from 1.
TEST(OrderKey, TextCutToThirteenThenRecordNumberUpperCased) {
  SetCountry(1);
  SetCentury(false);
  auto layout = std::make_shared<TableLayout>(std::vector<FieldInfo>{
      {"CUSTOMER", 'C', 20, 0, 1}, {"NEXTCONTAC", 'D', 8, 0, 21}});
  Record r;
  r.setLayout(layout);
  r.setText("CUSTOMER", "acme widgets and gadgets");
  r.setDate("NEXTCONTAC", "01/15/92");
  EXPECT_EQ(OrderKey(r, 1, 7), "ACME WIDGETS      7");
  EXPECT_EQ(OrderKey(r, 2, 123456), "92.01.15     123456");
  r.setText("CUSTOMER", "jo");
  EXPECT_EQ(OrderKey(r, 1, 12).size(), 19u);
  EXPECT_EQ(OrderKey(r, 1, 12), "JO               12");
}

}  // namespace
}  // namespace vx
