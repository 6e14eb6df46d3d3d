// Fuzzes the import of vendalux-contacts: the first byte picks vCard or
// CSV, the rest is the file. The contacts read are fitted into records of
// the customer table by the entry form's rules, and written out again in
// the same format and read back.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "platform/core/error.h"
#include "platform/table/table.h"
#include "schema/customer_fields.h"
#include "tools/contacts/customers.h"
#include "tools/contacts/formats.h"

namespace {

using namespace vx::contacts;

// The customer table with the program's fields, made once in the
// private directory.
void createCustomerTable() {
  std::vector<vx::FieldSpec> specs;
  for (const auto& f : vx::customer::CustomerFieldDefs)
    specs.push_back({std::string(f.name).substr(0, vx::MaxFieldNameLen), f.type, f.length, 0});
  vx::CreateDbf("VENDALUX", specs);
}

// Opened for each input, since RunInput closes every table after one:
// the contacts are fitted into the record bound to it.
void openCustomerTable(vx::Record& record) {
  vx::Select(1);
  vx::USE("VENDALUX", record);
  if (vx::ErrorCode() != 0) std::abort();
}

void makeSeeds(const char* dir) {
  vxfuzz::WriteSeed(dir, "vcard",
                    "\x00"
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme Corp\r\nORG:Acme Corp\r\n"
                    "ADR;TYPE=WORK:;;1 Main St;Denver;CO;80202;\r\nTEL;TYPE=WORK,VOICE:(303) 555-0123\r\n"
                    "NOTE:first line\\nsecond\\, with comma\r\n X folded\r\nX-VENDALUX-NEXTCONTAC:1992-01-15\r\n"
                    "X-VENDALUX-NEXTCONTTI:10:30:00\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8:M\xc3\xbcnchen GmbH\r\nTEL:2125550100\r\nEND:VCARD\r\n");
  vxfuzz::WriteSeed(dir, "csv",
                    "\x01"
                    "CUSTOMER,MAINPHONE,LASTCDATE,NEXTCONTAC,CITY,MEMO\r\n"
                    "AARDVARK,2125550100,1990-06-01,,NEW YORK,\"two\r\nlines, \"\"quoted\"\"\"\r\n"
                    "MIDDLE,,19921231,1991-01-01T10:00:00,,\r\n");
}

void runImport(const uint8_t* data, size_t size) {
  static vx::Record record;
  openCustomerTable(record);
  const bool csv = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<ReadProblem> problems;
  std::vector<Contact> contacts;
  std::vector<std::string> header;
  if (csv) {
    contacts = ReadCsv(text, header, problems);
  } else {
    for (Card& card : ReadVCards(text, problems)) contacts.push_back(std::move(card.contact));
  }
  std::set<std::string> unknown;
  for (const Contact& c : contacts) {
    FittedRecord fitted;
    std::vector<FitProblem> fit;
    (void)FitContact(c, fitted, fit, unknown);
    Appointment a;
    std::string warning;
    (void)AppointmentOf(c, a, warning);
  }
  const std::vector<std::string> fields = ExchangedFields();
  std::vector<ReadProblem> again;
  if (csv) {
    std::vector<std::string> h;
    (void)ReadCsv(WriteCsv(contacts, fields), h, again);
  } else {
    (void)ReadVCards(WriteVCards(contacts, fields), again);
  }
}

// The table is made with error display off, as each input runs; one
// that could not be made shows when the first input opens it.
const vxfuzz::Target ContactsTarget{[] {
                                      vx::QuietErrors quiet;
                                      createCustomerTable();
                                    },
                                    makeSeeds};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return vxfuzz::Initialize(ContactsTarget); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vxfuzz::RunInput(ContactsTarget, [&] { runImport(data, size); });
  return 0;
}
