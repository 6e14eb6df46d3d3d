// Entering new purchase lines for the current customer (amount from
// quantity and price, an invoice number, tax) and viewing, totalling and
// editing the lines already recorded. Both run with the purchase side
// open (tables.h) and are given the current customer's CUSTOMER.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/decimal.h"

namespace vx::purchases {

// A number as a field with that many decimals shows it, exactly.
Decimal ShownValue(double value, int decimals);
inline constexpr int ShownValueWidth = 40;

// The money of a line, worked out exactly from the values as shown and
// rounded half away from zero to the two decimals the table stores.
// The amount of a new line: a typed amount of 0 asks for quantity x item
// price; a price each changed in the form wins over what was typed.
double LineAmount(int32_t quantity, double itemPrice, double offeredPrice, double editedPrice,
                  double typedAmount);
// Tax at a rate in percent (shown with four decimals) of the amount.
double TaxAmount(double ratePercent, double amount);
// TOTAMOUNT: the sum of the rounded parts.
double TotalAmount(double otherAmount, double taxAmount, double amount);

// A number as the rows show it: right-aligned in width with the decimals
// and the country's decimal character.
std::string RowNumber(double value, int width, int decimals);

// Pick-list rows: an item / a purchase of the list of Edit/View
// Purchases, masked when it belongs to another customer.
std::string ItemRow();
std::string EditRow();

// Builds the entry form as pending fields on the purchase copy (the caller runs
// ReadGets): new-line mode after an item is chosen from the list, edit
// mode for the line being edited. With an empty item table, or Esc in the
// item list, nothing is built and the entry is cancelled.
void PurchaseForm(std::string_view customer);
// The purchase copy shown read-only in the form's places.
void PurchaseSummary(std::string_view customer);

// The menu's "Enter Purchases" and "Edit/View Purchases".
void EnterPurchases(std::string_view customer);
void EditPurchases(std::string_view customer);

// The message shown when a line's money does not fit its fields; the line
// is not stored.
inline constexpr std::string_view AmountTooLarge =
    "An amount is too large for its field (at most 999999.99).;"
    "Transaction will not be saved!  Press a key.";

}  // namespace vx::purchases
