// The purchases menu for the current customer, the maintenance of the
// item table, the browses, the purchase lists and the printed item list.
#pragma once

#include <array>
#include <string_view>

namespace vx::purchases {

enum class MenuAction {
  Heading,
  AddItems,
  DeleteItems,
  EditItems,
  BrowseAll,
  EditPurchases,
  PrintAll,
  EnterPurchases,
  PrintPurchases,
  ListPurchases,
  BrowseClient,
  PrintInvoice,
};

struct PurchaseMenuItem {
  const char* text;      // as the menu lists it
  const char* redrawn;   // as WritePurchaseMenu writes it behind a function's windows
  MenuAction action;
};

inline constexpr std::array<PurchaseMenuItem, 13> PurchaseMenuItems{{
    {"For all clients...", "For all clients...", MenuAction::Heading},
    {"  Add Items", "  Add items", MenuAction::AddItems},
    {"  Delete Items", "  Delete items", MenuAction::DeleteItems},
    {"  Edit Items  ", "  Edit items  ", MenuAction::EditItems},
    {"  Browse all clients", "  Browse all clients", MenuAction::BrowseAll},
    {"  Edit/View Purchases", "  Edit/View purchases", MenuAction::EditPurchases},
    {"  Print all purchases", "  Print all purchases", MenuAction::PrintAll},
    {"For this client...", "For this client...", MenuAction::Heading},
    {"  Enter Purchases", "  Enter purchases", MenuAction::EnterPurchases},
    {"  Print Purchases", "  Print purchases", MenuAction::PrintPurchases},
    {"  List Purchases", "  List purchases", MenuAction::ListPurchases},
    {"  Browse this client", "  Browse this client", MenuAction::BrowseClient},
    {"  Print an invoice", "", MenuAction::PrintInvoice},
}};

constexpr int MenuCol = 45, MenuFirstRow = 8;
constexpr int RedrawnItems = 12;

// The purchases menu, given the current customer's texts at their full
// field widths. The purchase side is open exactly while it runs; the
// caller's work area is current and unmoved afterwards.
void PurchasesMenu(std::string_view customer, std::string_view street, std::string_view city,
                   std::string_view state);
// The first twelve items again at column 45, rows 8 to 19, so that the
// menu shows behind the windows of its functions.
void WritePurchaseMenu();

// Item maintenance, with the purchase side open.
void ItemForm();
void AddItems();
void EditItems();
void DeleteItems();

// The browses over the purchase table: every line, or the customer's
// lines without deleting.
void BrowseAllPurchases(std::string_view customer);
void BrowseClientPurchases(std::string_view customer);

// The purchase reports (skipped without Purchase.RPT).
void PrintAllPurchases();
void PrintPurchases(std::string_view customer);
void ListPurchases(std::string_view customer);

// The printed item list (Edit-Srch, Wares): opens the purchase side for
// itself, as the menu does.
void PrintItemList();

}  // namespace vx::purchases
