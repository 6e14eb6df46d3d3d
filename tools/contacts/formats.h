// The exchange formats of vendalux-contacts, as texts: vCard 3.0 (RFC
// 2426), CSV (RFC 4180) and iCalendar (RFC 5545). These functions know
// nothing of tables: a customer is a Contact of UTF-8 values named by the
// table's fields, dates as YYYY-MM-DD, the memo with "\n" line breaks.
//
// vCard, one card per customer (every line CR LF, folded at 75 octets):
//   UID              the customer's identity
//   FN, ORG          CUSTOMER
//   N                empty (the card stands for a company)
//   ADR;TYPE=WORK    ;;STREET;CITY;STATE;ZIP;  (extended part and country
//                    from the memo lines "Address extra:" and "Country:")
//   TEL;TYPE=WORK,VOICE  MAINPHONE      TEL  SECPHONE
//   NOTE             the memo, but for its lines of values without a field
//   EMAIL, URL, TITLE, ROLE, BDAY, NICKNAME, CATEGORIES, TEL, ADR
//                    the memo lines "E-mail: ...", "Web: ...", "Title: ...",
//                    "Role: ...", "Birthday: ...", "Nickname: ...",
//                    "Categories: ...", "Phone: ...", "Fax: ...",
//                    "Address: ..." (MemoLabels below)
//   X-VENDALUX-NAME  every other field NAME ("_" written as "-"), so
//                    nothing is lost
// Empty values are left out (FN is always there: the format requires it).
//
// Reading takes vCard 2.1, 3.0 and 4.0. Every value of a card either goes
// into a field, or is kept as a memo line of the table above (so the next
// export writes it back as its property), or is named in the summary as
// left out (PHOTO, LOGO, ...).
//
// CSV: a header row of the field names with MEMO and UID last, one row
// per customer; a value with a comma, a quote or a line break is quoted,
// its quotes doubled; line breaks (rows and those inside a memo) are CR
// LF. Reading also takes the exports of Google Contacts, Outlook and
// Thunderbird by their header names (ForeignColumns in formats.cpp) and
// abook's CSV without a header (name, e-mail, phone, notes, nickname).
//
// iCalendar: one VEVENT per customer with a next-contact date, its UID
// the customer's identity.
//
// Any input may start with a UTF-8 byte-order mark; lines end in CR LF,
// LF or a lone CR.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::contacts {

struct Contact {
  std::map<std::string, std::string> fields;  // upper-case field name -> UTF-8 value
  std::string memo;
  std::string uid;  // the identity (a card's UID); empty: none known
  // Values without a field, kept as memo lines "Label: value".
  std::vector<std::pair<std::string, std::string>> kept;
  // Values neither fitted nor kept, by property or column name.
  std::vector<std::string> leftOut;
  // Said about a value that was taken anyway.
  std::vector<std::string> warnings;
  int origin = 0;  // the card number or the line it came from (reading)

  std::string get(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

// The fields the standard vCard properties carry; the others become
// X-VENDALUX-* properties.
inline constexpr const char* CardName = "CUSTOMER";
inline constexpr const char* CardPerson = "CONTACT1";
inline constexpr const char* CardStreet = "STREET";
inline constexpr const char* CardCity = "CITY";
inline constexpr const char* CardState = "STATE";
inline constexpr const char* CardZip = "ZIP";
inline constexpr const char* CardMainPhone = "MAINPHONE";
inline constexpr const char* CardSecondPhone = "SECPHONE";
inline constexpr const char* MemoColumn = "MEMO";
inline constexpr const char* UidColumn = "UID";

// A memo line of a value that has no field, and the vCard property it is
// written back as.
struct MemoLabel {
  const char* property;
  const char* label;
};
extern const std::vector<MemoLabel> MemoLabels;
inline constexpr const char* CountryLabel = "Country";
inline constexpr const char* AddressExtraLabel = "Address extra";

// The memo with the kept values as lines at its end.
std::string MemoWithKeptValues(const Contact& c);

// `fieldNames`: the table's fields in table order, without the memo.
std::string WriteVCard(const Contact& c, const std::vector<std::string>& fieldNames);
std::string WriteVCards(const std::vector<Contact>& contacts, const std::vector<std::string>& fieldNames);
std::string CsvHeader(const std::vector<std::string>& fieldNames);
std::string CsvRow(const Contact& c, const std::vector<std::string>& fieldNames);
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
std::string CalendarHead();
std::string WriteEvent(const Appointment& e, const std::string& stamp);
std::string CalendarTail();
std::string WriteCalendar(const std::vector<Appointment>& events, const std::string& stamp);

// A card or row that could not be read.
struct ReadProblem {
  int origin;
  std::string what;
};

// Bytes of an input a block at a time: a file, or a text in memory.
class Input {
 public:
  virtual ~Input() = default;
  // Up to n bytes; 0 at the end; -1 when reading failed.
  virtual long read(char* buffer, size_t n) = 0;
};

class TextInput : public Input {
 public:
  explicit TextInput(std::string_view text) : text_(text) {}
  long read(char* buffer, size_t n) override;

 private:
  std::string_view text_;
};

// Lines of an input without their ends (CR LF, LF or a lone CR); a UTF-8
// byte-order mark at the start is skipped.
class LineReader {
 public:
  explicit LineReader(Input& in) : in_(in) {}
  bool next(std::string& line);
  int lineNo() const { return line_; }
  bool failed() const { return failed_; }

 private:
  int get();
  Input& in_;
  std::string buffer_;
  size_t at_ = 0;
  int line_ = 0;
  bool started_ = false, failed_ = false, pendingLf_ = false;
};

// Cards of a vCard input one at a time.
class VCardReader {
 public:
  explicit VCardReader(Input& in) : lines_(in) {}
  // The next card; false at the end. Problems of cards that cannot be
  // read are added to `problems`.
  bool next(Contact& card, std::vector<ReadProblem>& problems);
  bool failed() const { return lines_.failed(); }

 private:
  bool logicalLine(std::string& line, int& lineNo);
  LineReader lines_;
  std::string ahead_;
  int aheadNo_ = 0;
  bool haveAhead_ = false;
  int number_ = 0;
};

// Rows of a CSV input one at a time.
class CsvReader {
 public:
  explicit CsvReader(Input& in) : lines_(in) {}
  // Reads the first row and decides how the columns are read: the table's
  // field names (`fieldNames`, and MEMO and UID), the headers of the big
  // address books, or abook's columns without a header. False when no
  // column is known (`header` then holds the first row).
  bool start(const std::vector<std::string>& fieldNames, std::vector<std::string>& header);
  bool next(Contact& row, std::vector<ReadProblem>& problems);
  bool failed() const { return lines_.failed(); }
  // The names a header may use, for the refusal.
  static std::string KnownHeaders();

 private:
  bool row(std::vector<std::string>& values, int& lineNo, bool& unclosed);
  void mapRow(const std::vector<std::string>& values, Contact& c) const;
  LineReader lines_;
  std::vector<std::string> header_;
  std::vector<int> roles_;  // per column: what it holds (formats.cpp)
  std::vector<std::string> pending_;
  int pendingLine_ = 0;
  bool havePending_ = false;
};

// The whole of a text at once (the tests and the fuzzer).
struct Card {
  Contact contact;
};
std::vector<Card> ReadVCards(std::string_view text, std::vector<ReadProblem>& problems);
// Rows of a CSV file with a header of field names (or a known export's).
std::vector<Contact> ReadCsv(std::string_view text, std::vector<std::string>& header,
                             std::vector<ReadProblem>& problems);

// RFC 5545/2426 text escaping and line folding, for the tests too.
std::string EscapeText(std::string_view s);
std::string FoldLine(std::string_view line);

}  // namespace vx::contacts
