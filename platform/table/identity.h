// Record identities: a name for each record of a table that stays with
// the record for good. Address books and calendars know a customer by its
// card's UID; the identity is that UID, so it must never change with an
// edit or a pack and never be handed out twice.
//
// The table itself keeps its layout (other dBase programs read it as
// before): the identities live beside it in NAME.UID, a dBase III table of
// one field, IDENTITY C(64), whose row n belongs to record n of NAME.DBF.
// The table layer keeps it in step: Append adds a row, Pack removes the
// rows of the records it removes. When the table opens, records appended
// by another program (more records than rows) get new identities; a pack
// stopped between the table and its identities is finished; rows that no
// longer match the records (another program packed the table) are
// replaced by new identities for every record, with a notice.
//
// A new identity is a random UUID (RFC 4122 version 4, lower case), so
// no two are ever the same without any record of those handed out. An
// identity given from outside (a card's UID on import) keeps its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

inline constexpr size_t MaxIdentityLength = 64;

// Tables of this name (without extension, in any case) get their
// identity file at open when they have none. Tables with an identity
// file keep it in step whatever their name.
void KeepIdentitiesFor(std::string_view tableName);

// The current table keeps identities.
bool KeepsIdentities();
// The identity of record n of the current table ("" when it keeps none
// or n is no record).
std::string RecordIdentity(uint32_t recNo);
// The identity the next Append of the current table gives its record
// instead of a new one; cleared by that Append. False (and nothing set)
// when the text is no valid identity.
bool SetNextIdentity(std::string_view identity);

// 1 to 64 characters of letters, digits and "-_.@:+=", not starting with
// a dot: safe in a vCard, an iCalendar UID and a file name.
bool ValidIdentity(std::string_view identity);
std::string NewIdentity();

// The identity file of a table file (NAME.DBF -> NAME.UID).
std::string IdentityFileOf(std::string_view tablePath);

}  // namespace vx
