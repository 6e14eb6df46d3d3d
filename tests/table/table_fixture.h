// A fresh working directory per test, errors recorded instead of ending
// the program, and the schemas of the program's three tables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/national.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/walk.h"

namespace vxtest {

// In a DBF, the memo column MEMO holds a reference into a separate memo file, not the text itself.
inline std::vector<vx::FieldSpec> CustomerFields() {
  return {{"CUSTOMER", 'C', 20, 0},    {"STREET", 'C', 20, 0},      {"CITY", 'C', 20, 0},
          {"STATE", 'C', 2, 0},        {"ZIP", 'C', 10, 0},         {"MAINPHONE", 'C', 14, 0},
          {"SECPHONE", 'C', 14, 0},    {"CONTACT1", 'C', 20, 0},    {"CONT1PHONE", 'C', 14, 0},
          {"CONTACT2", 'C', 20, 0},    {"CONT2PHONE", 'C', 14, 0},  {"CREDITTERM", 'C', 8, 0},
          {"CUSTNUMBER", 'C', 15, 0},  {"CUSTTYPE", 'C', 20, 0},    {"FIRSTCDATE", 'D', 8, 0},
          {"LASTCDATE", 'D', 8, 0},    {"MEMO", 'M', 10, 0},        {"SALESPOTENT", 'C', 10, 0},
          {"FREQ", 'C', 10, 0},        {"NEXTCONTACT", 'D', 8, 0},  {"NEXTCONTTIME", 'C', 10, 0},
          {"LASTSALE", 'D', 8, 0},     {"EXTRA2", 'C', 20, 0},      {"LASTSALESLIT", 'D', 8, 0},
          {"SALESPERSON", 'C', 20, 0}};
}

// DBF widths count the decimal point, so N 9,2 goes up to 999999.99.
inline std::vector<vx::FieldSpec> PurchaseFields() {
  return {{"CUSTOMER", 'C', 20, 0}, {"PARTNUMB", 'C', 20, 0}, {"ITEM", 'C', 30, 0},
          {"QUANTITY", 'N', 6, 0},  {"AMOUNT", 'N', 9, 2},    {"SALEDATE", 'D', 8, 0},
          {"COMMENTS", 'C', 20, 0}, {"BILLINGD", 'D', 8, 0},  {"PAYMENTD", 'D', 8, 0},
          {"ITEMPRIC", 'N', 9, 2},  {"INVOICE", 'C', 20, 0},  {"TAXAMOUNT", 'N', 9, 2},
          {"OTHERAMT", 'N', 9, 2},  {"TOTAMOUNT", 'N', 9, 2}};
}

inline std::vector<vx::FieldSpec> ItemFields() {
  return {{"PARTNUMB", 'C', 20, 0}, {"ITEM", 'C', 30, 0},     {"PRICE", 'N', 9, 2},
          {"STOCK", 'N', 8, 0},     {"LASTLOOK", 'C', 10, 0}, {"ITEMCODE", 'C', 10, 0},
          {"REORDER", 'N', 8, 0}};
}

// The vx calls here change state shared by the whole process, so SetUp and TearDown both reset it.
// GoogleTest builds a new fixture object for each test, which gives each one its own rec and
// directory.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::SetErrorDisplay(false);
    vx::ClearError();
    // Both variables go before InitDates runs, so the caller's environment cannot affect the date
    // set-up.
    unsetenv("COUNTRY");
    unsetenv("VENDALUX_CENTURY");
    vx::InitDates();
  }
  void TearDown() override {
    // Detached first: tests register an index that is local to the test body and already destroyed
    // by now, so no later call may reach it.
    vx::SetIndexHooks(nullptr);
    vx::CloseDatabases();
    vx::SetDeletedHidden(false);
    vx::ClearError();
  }
  // A table of people with a memo: NAME C10, AGE N3, BORN D, OK L, NOTE M.
  void MakePeople(const std::vector<std::string>& names, const std::string& file = "PEOPLE") {
    vx::CreateDbf(file, {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0},
                         {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}});
    vx::USE(file, rec);
    // Ages count up from 20 in list order: three names get 20, 21 and 22.
    int age = 20;
    for (const auto& n : names) {
      // Blanks the fields not set below, so BORN, OK and NOTE carry nothing over.
      vx::ClearRecord();
      rec.setText("NAME", n);
      rec.setInteger("AGE", age++);
      // Appending in list order makes names[0] record 1; an empty list leaves an empty table.
      vx::Append();
    }
  }

  vx::Record rec;
  // Must stay declared before dir_, which refers into it; members are initialised in declaration
  // order.
  ScratchDir scratch_{"vxtable"};
  const std::filesystem::path& dir_ = scratch_.path();
};

}  // namespace vxtest
