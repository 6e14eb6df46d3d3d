// The exchange formats of vendalux-contacts, as texts: vCard 3.0 (RFC
// 2426), CSV (RFC 4180) and iCalendar (RFC 5545). These functions know
// nothing of tables: a customer is a Contact of UTF-8 values named by the
// table's fields, dates as YYYY-MM-DD, the memo with "\n" line breaks.
//
// vCard, one card per customer (every line CR LF, folded at 75 octets):
//   FN, ORG          CUSTOMER
//   N                empty (the card stands for a company)
//   ADR;TYPE=WORK    ;;STREET;CITY;STATE;ZIP;
//   TEL;TYPE=WORK,VOICE  MAINPHONE      TEL  SECPHONE
//   NOTE             the memo
//   X-VENDALUX-NAME  every other field NAME, so nothing is lost
// Empty values are left out (FN is always there: the format requires it).
//
// CSV: a header row of the field names with MEMO last, one row per
// customer; a value with a comma, a quote or a line break is quoted, its
// quotes doubled; line breaks (rows and those inside a memo) are CR LF.
//
// iCalendar: one VEVENT per customer with a next-contact date.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vx::contacts {

struct Contact {
  std::map<std::string, std::string> fields;  // upper-case field name -> UTF-8 value
  std::string memo;
  int origin = 0;  // the card number or the line it came from (reading)

  std::string get(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

// The fields the standard vCard properties carry; the others become
// X-VENDALUX-* properties.
inline constexpr const char* CardName = "CUSTOMER";
inline constexpr const char* CardStreet = "STREET";
inline constexpr const char* CardCity = "CITY";
inline constexpr const char* CardState = "STATE";
inline constexpr const char* CardZip = "ZIP";
inline constexpr const char* CardMainPhone = "MAINPHONE";
inline constexpr const char* CardSecondPhone = "SECPHONE";
inline constexpr const char* MemoColumn = "MEMO";

// `fieldNames`: the table's fields in table order, without the memo.
std::string WriteVCards(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames);
std::string WriteCsv(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames);

// The event of a customer with a next-contact date.
struct Appointment {
  std::string date;         // YYYY-MM-DD
  std::string time;         // HH:MM:SS, or empty: an all-day event
  std::string summary;      // "Call ACME WIDGETS"
  std::string description;  // lines joined by "\n"
  std::string uid;
};
// `stamp`: DTSTAMP, UTC as YYYYMMDDTHHMMSSZ.
std::string WriteCalendar(const std::vector<Appointment>& events, const std::string& stamp);

// A card or row that could not be read.
struct ReadProblem {
  int origin;
  std::string what;
};

// Cards of a vCard file (2.1, 3.0 or 4.0 syntax: bare TYPE parameters,
// quoted-printable values with their soft line breaks, CHARSET=ISO-8859-1;
// properties other than those written above are ignored). Properties of several values (more
// TEL lines than two phone fields) are kept in `extra` by name.
struct Card {
  Contact contact;
  std::vector<std::string> leftOut;  // properties the table has no place for
};
std::vector<Card> ReadVCards(std::string_view text, std::vector<ReadProblem>& problems);

// Rows of a CSV file with a header row; a row's origin is the line it
// starts on. A row whose count of values differs from the header's is a
// problem, as is unterminated quoting.
std::vector<Contact> ReadCsv(std::string_view text, std::vector<std::string>& header,
                             std::vector<ReadProblem>& problems);

// RFC 5545/2426 text escaping and line folding, for the tests too.
std::string EscapeText(std::string_view s);
std::string FoldLine(std::string_view line);

}  // namespace vx::contacts
