// Invoice numbers and printed invoices. An invoice is no record of its
// own: it is the INVOICE text that purchase lines share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx::purchases {

inline constexpr std::string_view LastInvoiceFile = "LASTINV.DAT";
inline constexpr std::string_view InvoicePrefix = "INV #";

// What the first line of LASTINV.DAT holds (at most 20 characters of it,
// leading and trailing blanks skipped): a whole number, or why it is not
// one the numbering can go on from.
struct LastInvoice {
  enum class Kind { Number, NoNumber, Negative, TooLarge } kind = Kind::NoNumber;
  int64_t number = 0;  // for Number
};
LastInvoice ParseLastInvoice(std::string_view content);
// The highest invoice number: "INV #" and its digits fill the INVOICE
// field whole.
inline constexpr int64_t MaxInvoiceNumber = 999'999'999'999'999;
// A number as LASTINV.DAT and the invoice texts write it: right-aligned
// in 6 columns ("     2"), wider when it needs more.
std::string InvoiceNumberText(int64_t number);

// Hands out the next automatic number: it is on disk in LASTINV.DAT
// before it is returned, so that a crash at any step can leave a gap in
// the numbers but never give one number twice. The first number, when
// there is no LASTINV.DAT, is "000001". A file that cannot be read or
// written, or that holds no number, a negative one or one with no next
// number that fits the INVOICE field, is told in a message box naming
// the file and what is wrong; the result is then empty, no number was
// handed out and LASTINV.DAT is as it was.
std::string TakeInvoiceNumber();

// "INV #" and the entry, cut to 20 characters.
std::string InvoiceText(std::string_view entry);

struct InvoiceChoice {
  std::string text;  // what goes into INVOICE when confirmed
  bool confirmed = false;
};
// The invoice step of purchase entry, with the purchase table current:
// asks whether to assign a number, takes a typed number, "0" for the next
// automatic one or "00" for the list of the invoices in the table, and
// asks to confirm it.
InvoiceChoice AssignInvoiceNumber();

// Pick-list rows: CUSTOMER, "... ", INVOICE of the current purchase / the
// two ways of choosing what to print.
std::string InvoiceRow();
std::string InvoiceChoiceRow(int item);

// The six heading lines written to the printer before the invoice lines,
// each ending in CR LF; the texts at their full field widths.
std::string InvoiceHeading(std::string_view customer, std::string_view street, std::string_view city,
                           std::string_view state);

// The menu's "Print an invoice": all lines of the customer, or those of
// one invoice, printed as one job of the heading and Invoice.RPT.
void PrintInvoice(std::string_view customer, std::string_view street, std::string_view city,
                  std::string_view state);

}  // namespace vx::purchases
