// The purchases side on the scripted console in a scratch directory: a
// customer table in work area 1 on its second record, the toolkit and
// the index engine started, printer 1 logged, fatal errors thrown.
// Keys are typed step by step when the program waits for one.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/scripted.h"
#include "platform/entry/dates.h"
#include "platform/printer/printer.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "purchases/tables.h"
#include "tests/support/fatal.h"
#include "tests/support/files.h"
#include "tests/support/log_printer.h"
#include "tests/support/progress_boxes.h"
#include "tests/support/scratch_dir.h"

namespace vx::purchases::test {

namespace fs = std::filesystem;
using vxtest::LogPrinter;
using vxtest::PrinterLog;
using vxtest::ProgressBoxes;

struct ItemSpec {
  const char* part;
  const char* description;
  double price;
};

struct PurchaseSpec {
  const char* customer;
  const char* part;
  double amount;
  const char* invoice;
};

// The customers of area 1; record 2 is current.
inline const std::vector<std::string> Customers = {"ZULU TRADING", "ACME CORP", "Bolt Inc"};

class PurchasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    con_ = &UseScriptedConsole();
    con_->onIdle = [this] { nextStep(); };
    SetFatalHandler(vxtest::ThrowFatal);
    ClearError();
    SetCountry(1);
    SetCentury(false);
    InitToolkit();
    InitIndexEngine();
    SetPrinterDevice(0, std::make_unique<LogPrinter>(printer_));
    CreateDbf("VENDALUX.DBF", {{"CUSTOMER", 'C', 20}, {"STREET", 'C', 20}, {"CITY", 'C', 20}, {"STATE", 'C', 2}});
    Select(1);
    USE("VENDALUX", customer_);
    for (const std::string& c : Customers) {
      ClearRecord();
      customer_.setText("CUSTOMER", c);
      customer_.setText("STREET", "1 MAIN ST");
      customer_.setText("CITY", "DENVER");
      customer_.setText("STATE", "CO");
      Append();
    }
    GO(2);
    customerBytes_ = customer_.bytes();
  }
  void TearDown() override {
    CloseDatabases();
    SetPrinterDevice(0, nullptr);
    SetFatalHandler(nullptr);
  }

  // Keys typed when the program next waits for a key.
  void keys(std::string script) {
    steps_.push_back([this, script] { con_->type(script); });
  }
  // A look at the screen at that point.
  void check(std::function<void()> look) { steps_.push_back(std::move(look)); }
  void nextStep() {
    while (!steps_.empty() && con_->keysLeft() == 0) {
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    }
  }
  void expectAllStepsRun() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps were not reached"; }

  // The customer table is current, on the record it was on, unchanged;
  // the purchase side is closed.
  void expectCustomerUnmoved() {
    EXPECT_EQ(CurrentArea(), 1);
    EXPECT_EQ(RecNo(), 2u);
    EXPECT_EQ(customer_.bytes(), customerBytes_);
    for (int area : {PurchaseArea, ItemArea}) {
      AreaScope in(area);
      EXPECT_FALSE(TableOpen()) << "area " << area;
    }
  }

  // Keys that choose item n of a pick list that starts on item 1.
  static std::string menuItem(int n) {
    std::string s;
    for (int i = 1; i < n; ++i) s += "<Down>";
    return s + "<Enter>";
  }

  // Tables written before the program runs (the purchase side closed
  // again afterwards).
  void items(const std::vector<ItemSpec>& list) {
    PurchaseFiles files;
    AreaScope in(ItemArea);
    for (const ItemSpec& i : list) {
      ClearRecord();
      ItemLine line = ItemOf(Purchases().itemRecord);
      line.partnumb = i.part;
      line.item = i.description;
      line.price = i.price;
      Store(line, Purchases().itemRecord);
      Append();
    }
  }
  void purchases(const std::vector<PurchaseSpec>& list) {
    PurchaseFiles files;
    AreaScope in(PurchaseArea);
    for (const PurchaseSpec& p : list) {
      ClearRecord();
      PurchaseLine line = LineOf(Purchases().purchaseRecord);
      line.customer = p.customer;
      line.partnumb = p.part;
      line.item = "WIDGET";
      line.quantity = 1;
      line.amount = p.amount;
      line.itempric = p.amount;
      line.invoice = p.invoice;
      line.totamount = p.amount;
      Store(line, Purchases().purchaseRecord);
      Append();
    }
  }

  // The lines / items in record order, read with the side open.
  std::vector<PurchaseLine> storedLines() { return stored(PurchaseArea, Purchases().purchaseRecord, LineOf); }
  std::vector<ItemLine> storedItems() { return stored(ItemArea, Purchases().itemRecord, ItemOf); }
  template <typename Line>
  std::vector<Line> stored(int area, const Record& rec, Line (*lineOf)(const Record&)) {
    std::vector<Line> out;
    PurchaseFiles files;
    AreaScope in(area);
    for (uint32_t r = 1; r <= RecCount(); ++r) {
      GO(r);
      out.push_back(lineOf(rec));
    }
    return out;
  }

  void copyForm(const std::string& name) {
    vxtest::WriteFile(name + ".rpt", vxtest::ReadFile(std::string(VX_BINARY_DIR) + "/forms/" + name + ".rpt"));
  }

  std::string row(int r) const { return TheConsole().rowText(r); }
  std::string at(int col, int r, int len) const { return TheConsole().text(col, r, len); }
  bool screenHas(std::string_view text) const {
    for (int r = 1; r <= ScreenRows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }

  static std::string padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
  }

  vxtest::ScratchDir scratch_{"vx_purchases"};
  ScriptedBackend* con_ = nullptr;
  std::deque<std::function<void()>> steps_;
  Record customer_;
  std::string customerBytes_;
  PrinterLog printer_;
};

}  // namespace vx::purchases::test
