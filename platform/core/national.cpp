/*
 * Holds the one date setting of the process, filled from the environment when first touched.
 * Country codes set order, separator and the German flag together, while the century flag is
 * independent of them.
 */
#include "platform/core/national.h"

#include <cstdlib>
#include <strings.h>

namespace vx {

namespace {

constexpr int DefaultCountry = 1;

struct NationalState {
  int country = DefaultCountry;
  DateOrder order = DateOrder::MonthDayYear;
  char separator = '/';
  bool german = false;
  bool century = false;
};

void applyCountry(NationalState& s, int code) {
  // Reset first, so that going from 49 to 44 leaves neither the dot nor the German flag behind.
  s.german = false;
  s.separator = '/';
  switch (code) {
    case 44:
    case 33:
    case 39: s.order = DateOrder::DayMonthYear; break;
    case 49:
      s.order = DateOrder::DayMonthYear;
      s.separator = '.';
      s.german = true;
      break;
    case 81: s.order = DateOrder::YearMonthDay; break;
    default:
      // Country() then reports 1, not the unknown code.
      code = DefaultCountry;
      s.order = DateOrder::MonthDayYear;
      break;
  }
  s.country = code;
}

void readEnvironment(NationalState& s) {
  const char* country = std::getenv("COUNTRY");
  // Text that is no number becomes 0 in atoi and so ends in the default.
  applyCountry(s, country ? std::atoi(country) : DefaultCountry);
  const char* century = std::getenv("VENDALUX_CENTURY");
  s.century = century && strcasecmp(century, "ON") == 0;
}

NationalState& state() {
  static NationalState s = [] {
    NationalState first;
    readEnvironment(first);
    return first;
  }();
  return s;
}

}  // namespace

// Overrides whatever SetCountry and SetCentury chose before.
void InitDates() { readEnvironment(state()); }
void SetCountry(int code) { applyCountry(state(), code); }
int Country() { return state().country; }
void SetCentury(bool fourDigitYears) { state().century = fourDigitYears; }
bool Century() { return state().century; }
DateOrder CurrentDateOrder() { return state().order; }
char DateSeparator() { return state().separator; }
bool GermanDates() { return state().german; }

}  // namespace vx
