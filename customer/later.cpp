#include "customer/later.h"

namespace vx::customer::later {

namespace {

Handover& last() {
  static Handover h;
  return h;
}

void note(std::string name, std::vector<std::string> args = {}) { last() = Handover{std::move(name), std::move(args)}; }

std::string s(std::string_view v) { return std::string(v); }

}  // namespace

const Handover& LastHandover() { return last(); }
void ForgetHandover() { last() = Handover{}; }

void InitApplicationUnits() { note("InitApplicationUnits"); }

void FunctionKeys() { note("FunctionKeys"); }

void Browse(std::string_view options) { note("Browse", {s(options)}); }
void Information() { note("Information"); }
void Calendar() { note("Calendar"); }
void WaresList() { note("WaresList"); }

void ReportsMenu() { note("ReportsMenu"); }
void OutgoingCall(std::string_view dialNumber, std::string_view customer, int number, std::string_view text) {
  note("OutgoingCall", {s(dialNumber), s(customer), std::to_string(number), s(text)});
}
void DialerSetup() { note("DialerSetup"); }
void IncomingCall() { note("IncomingCall"); }
void MemoLog() { note("MemoLog"); }
void DosGateway() { note("DosGateway"); }
void LettersMenu(const std::array<std::string, 8>& heading) {
  note("LettersMenu", std::vector<std::string>(heading.begin(), heading.end()));
}
void PurchasesMenu(std::string_view customer, std::string_view street, std::string_view city,
                   std::string_view state) {
  note("PurchasesMenu", {s(customer), s(street), s(city), s(state)});
}

}  // namespace vx::customer::later
