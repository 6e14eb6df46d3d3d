// LASTINV.DAT, the last automatic invoice number handed out, a text file
// in the working directory:
//
//   LINE  CONTENT
//      1  the number as decimal digits: "000001" when the file is made,
//         afterwards right-aligned in 6 columns ("     2"); CR LF
//
// Only the first line is read, at most 20 characters of it. A file that
// holds no whole number there, a negative one, or the highest number the
// INVOICE field takes gives no number: counting on from it could hand
// out a number again (1 after a damaged file, the same cut-off text after
// the highest). The file is replaced whole (written to a new file,
// flushed, renamed over it), and the number it now holds is handed out
// only after that: a crash leaves either the old number or the new one on
// disk, and a number on disk has never been given to anyone else. Copies
// of the program on one directory take numbers one at a time, under the
// LASTINV.DAT lock in VENDALUX.DBF.
#include "purchases/invoice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/console.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/locks.h"
#include "platform/core/text.h"
#include "platform/entry/entry.h"
#include "platform/printer/printer.h"
#include "platform/table/table.h"
#include "platform/toolkit/toolkit.h"
#include "purchases/menu.h"
#include "purchases/tables.h"
#include "report/report.h"

namespace vx::purchases {

namespace {

constexpr size_t MaxNumberLine = 20;
constexpr size_t MaxNumberDigits = 15;  // MaxInvoiceNumber's
constexpr int NumberColumns = 6;
constexpr std::string_view FirstInvoiceNumber = "000001";
constexpr std::string_view LineEnd = "\r\n";
constexpr int Printer = 0;  // LPT1

std::string padded(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// The invoice step's windows.
constexpr int AskLeft = 1, AskTop = 9, AskRight = 80, AskBottom = 14;
constexpr int AskBoxLeft = 3, AskBoxRight = 78;
constexpr int NumberCol = 5, NumberRow = 11, HintRow = 12;
constexpr int ListLeft = 38, ListTop = 11, ListRight = 80, ListBottom = 24;
constexpr int ShowLeft = 20, ShowTop = 6, ShowRight = 60, ShowBottom = 11;
constexpr int ShowBoxLeft = 21, ShowBoxRight = 59;
constexpr int ShowLabelCol = 22, ShowEntryCol = 35, ShowRow = 8;
constexpr int NoInvoicesMs = 1500;

// Print an invoice.
constexpr int ChoiceLeft = 35, ChoiceTop = 11, ChoiceRight = 65, ChoiceBottom = 14;
constexpr int PickLeft = 35, PickTop = 11, PickRight = 75, PickBottom = 24;
constexpr int AttemptMs = 1000;
constexpr int HeadingStars = 29;

// An input/output failure on LASTINV.DAT is told with the system's
// reason and hands out no number; the purchase being entered is kept (the
// step goes on as if no number was asked for).
void ioFailure(std::string_view doing) {
  MessageBox(FileFailureText(LastInvoiceFile, doing) + ";No invoice number was assigned.;;Press any key...CENTERTEXT");
}

// The file can be written: replacing it by rename would succeed even on
// a file made read-only, which is meant to keep its number.
bool writable(std::string_view name) {
  File f;
  return f.open(name, FileMode::ReadWrite) == 0;
}

// Why no number can follow the one LASTINV.DAT holds ("" when one can).
std::string refusal(const LastInvoice& last) {
  switch (last.kind) {
    case LastInvoice::Kind::NoNumber: return "holds no invoice number:;its first line is not a whole number";
    case LastInvoice::Kind::Negative: return "holds a negative invoice number";
    case LastInvoice::Kind::TooLarge: return "holds a number too large for an invoice";
    case LastInvoice::Kind::Number: break;
  }
  if (last.number >= MaxInvoiceNumber)
    return "holds the highest invoice number;(" + std::to_string(MaxInvoiceNumber) + ")";
  return {};
}

}  // namespace

LastInvoice ParseLastInvoice(std::string_view content) {
  using Kind = LastInvoice::Kind;
  std::string_view line = content.substr(0, content.find_first_of("\r\n"));
  line = line.substr(0, MaxNumberLine);
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  size_t end = line.find_last_not_of(' ') + 1;
  std::string_view t = line.substr(i, end - i);
  bool negative = false;
  if (t.front() == '+' || t.front() == '-') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return {};
  for (char c : t)
    if (c < '0' || c > '9') return {};
  t.remove_prefix(std::min(t.find_first_not_of('0'), t.size() - 1));  // leading zeros
  if (negative && t != "0") return {Kind::Negative, 0};
  if (t.size() > MaxNumberDigits) return {Kind::TooLarge, 0};
  int64_t n = 0;
  for (char c : t) n = n * 10 + (c - '0');
  return {Kind::Number, n};
}

std::string InvoiceNumberText(int64_t number) {
  std::string s = std::to_string(number);
  if (s.size() < size_t(NumberColumns)) s.insert(0, size_t(NumberColumns) - s.size(), ' ');
  return s;
}

std::string TakeInvoiceNumber() {
  // Read, counted on and written by one copy of the program at a time:
  // no number is handed out twice, however many copies take them.
  SharedFileLock alone(SharedFile::LastInvoice);
  std::string number(FirstInvoiceNumber);
  if (FileExists(LastInvoiceFile)) {
    std::string content;
    if (!ReadWholeFile(LastInvoiceFile, content)) {
      ioFailure("read");
      return {};
    }
    if (!writable(LastInvoiceFile)) {
      ioFailure("written");
      return {};
    }
    const LastInvoice last = ParseLastInvoice(content);
    if (std::string why = refusal(last); !why.empty()) {
      MessageBox(std::string(LastInvoiceFile) + " " + why + ".;No invoice number was assigned.;;"
                 "Press any key...CENTERTEXT");
      return {};
    }
    number = InvoiceNumberText(last.number + 1);
  }
  if (!ReplaceFileContent(LastInvoiceFile, number + std::string(LineEnd))) {
    ioFailure("written");
    return {};
  }
  return number;
}

std::string InvoiceText(std::string_view entry) {
  return (std::string(InvoicePrefix) + std::string(entry)).substr(0, InvoiceWidth);
}

InvoiceChoice AssignInvoiceNumber() {
  std::string entry(InvoiceWidth, ' ');
  bool picked = false;
  InvoiceChoice result;
  if (MessageBox("Assign to invoice number? ", "yn") != 'Y') return result;

  PushWindow(AskLeft, AskTop, AskRight, AskBottom);
  DrawBox(AskBoxLeft, AskTop, AskBoxRight, AskBottom, Frame::Single);
  SayAt(NumberCol, HintRow, "A double zero (00) entry pops up a list of current invoice # s");
  for (;;) {
    SayGet(NumberCol, NumberRow, "Enter invoice number or  0  for auto-assign: ", entry, FieldKind::Text,
           InvoiceWidth);
    PICTURE("@#");
    ReadGets();
    // Esc leaves the field as typed: the box below shows it and asks.
    if (EntryOutcome() == Outcome::Escape) {
      if (!EscapedText().empty()) entry = padded(EscapedText(), InvoiceWidth);
      break;
    }
    if (TrimRight(entry) != "00") break;
    GoTop();
    if (!dEOF()) {
      SetPickListArea(ListLeft, ListTop, ListRight, ListBottom, Frame::Single, "Select Invoice# to use.");
      if (uint32_t rec = PickList(InvoiceRow)) {
        entry = Peek(InvoiceFieldNo, rec);
        // Only a text taken from the list is kept without the prefix; after
        // Esc the number is asked again and what is typed then gets it.
        picked = true;
      }
    } else {
      TimedMessage("No invoices found! ", NoInvoicesMs);
    }
    GoBottom();
    ClearRecord();
    if (picked) break;
  }
  PopWindow();
  if (!picked && EntryAccepted() && TrimRight(entry) == "0") {
    std::string number = TakeInvoiceNumber();
    if (number.empty()) return result;
    entry = number;
  }

  // A blank entry is no number: the line goes on without one.
  if (TrimRight(entry).empty()) return result;

  PushWindow(ShowLeft, ShowTop, ShowRight, ShowBottom);
  DrawBox(ShowBoxLeft, ShowTop, ShowBoxRight, ShowBottom, Frame::Solid);
  SayAt(ShowLabelCol, ShowRow, "Inv Num is : ");
  SayAt(ShowEntryCol, ShowRow, entry);
  result.confirmed = MessageBox("Use this invoice number?   <Y or N> ", "yn") == 'Y';
  PopWindow();
  result.text = picked ? entry : InvoiceText(entry);
  return result;
}

std::string InvoiceRow() {
  const Record& line = Purchases().purchaseRecord;
  return line.text("CUSTOMER") + "... " + line.text("INVOICE");
}

std::string InvoiceChoiceRow(int item) {
  return item == 1 ? "All Inv #s for this customer" : "Only specific invoice number";
}

std::string InvoiceHeading(std::string_view customer, std::string_view street, std::string_view city,
                           std::string_view state) {
  const std::string stars(HeadingStars, '*');
  const std::string end(LineEnd);
  std::string h;
  h += "************************** I N V O I C E   F O R ***************************" + end;
  h += stars + std::string(customer) + stars + end;
  h += " " + end;
  h += std::string(customer) + end;
  h += std::string(street) + end;
  h += std::string(city) + " " + std::string(state) + end;
  return h;
}

void PrintInvoice(std::string_view customer, std::string_view street, std::string_view city,
                  std::string_view state) {
  WritePurchaseMenu();
  OrderPurchases();
  GoTop();
  SetCustomerFilterText(customer);
  int choice = 0;
  if (!dEOF()) {
    choice = PickList(ChoiceLeft, ChoiceTop, ChoiceRight, ChoiceBottom, Frame::Single, "", 2, InvoiceChoiceRow);
  }
  FilterScope filter{{}};
  if (choice == 1) Set_Filter_To(SameCustomer);
  if (choice == 2) {
    SetPickListArea(PickLeft, PickTop, PickRight, PickBottom, Frame::Single);
    if (uint32_t rec = PickList(InvoiceRow)) {
      Purchases().invoiceFilterText = Peek(InvoiceFieldNo, rec);
      Set_Filter_To(SameCustomerInvoice);
    } else {
      choice = 0;
    }
  }
  GoTop();
  if (choice != 0) {
    TimedMessage("  Attempting to print ... ", AttemptMs);
    if (dEOF()) {
      MessageBox("No records to print. Press a key.");
    } else if (PrinterReady(Printer)) {
      BeginPrintJob(Printer);
      struct EndJob {
        bool ended = false;
        ~EndJob() {
          if (!ended) EndPrintJob(Printer);
        }
      } endJob;
      // A missing or damaged Invoice.RPT is told after the heading.
      if (PrinterWrite(Printer, InvoiceHeading(customer, street, city, state))) ReportForm("Invoice TO PRINT");
      // The heading and the report are one job, handed over here; a job
      // the print command refused is told (unless the report told it).
      endJob.ended = true;
      if (!EndPrintJobChecked(Printer)) TellPrinterFailure(Printer);
    }
  }
  Set_Filter_To();
  GoTop();
}

}  // namespace vx::purchases
