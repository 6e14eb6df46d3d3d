// The table side of vendalux-contacts: the current record as a Contact
// (export) and a Contact fitted into a record by the customer entry
// form's rules (import), then the customer index files brought up to
// date.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/table/table.h"
#include "tools/contacts/formats.h"

namespace vx::contacts {

// The current table's field names in table order, without memo fields.
std::vector<std::string> ExchangedFields();

// The current record, with its identity: character fields without their trailing blanks,
// dates as YYYY-MM-DD, a phone or time holding no digit as empty, the memo
// with "\n" line ends; all converted from CP437 to UTF-8.
Contact ContactOfRecord();

// The next-contact appointment of a contact taken from a customer record;
// false when it has no next-contact date. A time that is no time of day
// gives an all-day event and a warning.
bool AppointmentOf(const Contact& c, Appointment& a, std::string& warning);

// A value that does not fit its field.
struct FitProblem {
  std::string field;
  std::string what;
};

// What a contact becomes: the record's bytes and the memo in CP437 with
// CR LF line ends.
struct FittedRecord {
  Record record;
  std::string memo;
  int replaced = 0;  // characters outside CP437, written as "?"
  std::vector<std::string> warnings;  // "MAINPHONE: ... kept as written"
};

// Fits every value of `c` into a blank record of the current table:
// capitals where the form's picture is "@!", a phone of ten digits
// written as (999) 999-9999 (another number kept as written, with a
// warning, or in the memo when the field is too short for it), the kept
// values as memo lines, dates from YYYY-MM-DD (or YYYYMMDD, or an
// ISO date and time), times as HH:MM:SS (from HH:MM, HHMMSS, HHMM too),
// texts no longer than their
// field. Names that are no field of the table are added to `unknown`.
// False when a value does not fit, with every problem listed.
bool FitContact(const Contact& c, FittedRecord& out, std::vector<FitProblem>& problems,
                std::set<std::string>& unknown);

// Rebuilds each index file of the customer index set found beside the
// current table (when it is the customer table) with the program's key
// makers; returns the files rebuilt. Errors go to the error reporter.
// Opens each index file of the customer index set found beside the
// table into the current area, so that appends keep them up to date as
// the program's own do (while copies of the program have the table open
// the files cannot be rebuilt). False after an error (ErrorCode()).
bool OpenCustomerIndexes();
std::vector<std::string> RebuildCustomerIndexes();

}  // namespace vx::contacts
