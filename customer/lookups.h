// Index choice and lookups, the items U, C, O, S and L of the Edit-Srch
// menu. Each opens one file of the customer index set as the only open
// index, with its label and code, and then moves the record pointer; the
// next pass of the command loop shows the result.
#pragma once

namespace vx::customer {

// Use another index: the index menu. Refused with a message that waits
// for Enter when the table holds fewer than 4 records. A chosen file that
// is missing is built first; the chosen file is opened, re-indexed, and
// its first record is current. Esc leaves the order as it was.
void ChooseIndex();

// Customer search: VENDALUX.IND, then the first customer whose name
// starts with the typed text or follows it (end of file past the last;
// the first record for an empty text).
void CustomerLookup();
// Other search: city (CITY.IND) or state (STATE.IND), chosen from a
// small menu, then as the customer search.
void CityStateLookup();
// Search next-contact-date (NADATE.IND) and Last-contact-date search
// (NALAST.IND): a date picked from the calendar; the first customer with
// that date, or "No match found!" and the first record.
void NextContactLookup();
void LastContactLookup();

}  // namespace vx::customer
