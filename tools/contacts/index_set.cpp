#include "tools/contacts/index_set.h"

#include "platform/table/table.h"
#include "tools/index/field_key.h"

namespace vx::contacts {

namespace {

KeyMaker onField(const char* field) { return FieldKeyMaker(field); }

// The date as shown (month first in the default format): the order a
// lookup by a typed date matches.
KeyMaker onDateAsShown(const char* field) {
  return [field] {
    Record* rec = CurrentRecord();
    return FieldKey(rec ? rec->date(field) : std::string(), RecNo());
  };
}

}  // namespace

const std::vector<CustomerIndex>& CustomerIndexSet() {
  // FieldKeyMaker turns a date field year first.
  static const std::vector<CustomerIndex> set = {
      {"VENDALUX.IND", [] { return onField("CUSTOMER"); }},
      {"ZIP.IND", [] { return onField("ZIP"); }},
      {"PHONE.IND", [] { return onField("MAINPHONE"); }},
      {"TYPE.IND", [] { return onField("CUSTTYPE"); }},
      {"NUMB.IND", [] { return onField("CUSTNUMBER"); }},
      {"LAST.IND", [] { return onField("LASTCDATE"); }},
      {"DATE.IND", [] { return onField("NEXTCONTAC"); }},
      {"SALE.IND", [] { return onField("LASTSALE"); }},
      {"NALAST.IND", [] { return onDateAsShown("LASTCDATE"); }},
      {"NADATE.IND", [] { return onDateAsShown("NEXTCONTAC"); }},
      {"CITY.IND", [] { return onField("CITY"); }},
      {"STATE.IND", [] { return onField("STATE"); }},
  };
  return set;
}

}  // namespace vx::contacts
