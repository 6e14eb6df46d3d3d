// vendalux-contacts sync: the customer table kept in step with a vdir of
// cards (one UID.vcf per customer not marked deleted) and a vdir of
// events (one UID.ics per customer with a next contact), both ways.
//
// STATE FILE (NAME.SYN beside the table), text, one line per item:
//   VENDALUX-SYNC 1
//   C|E UID TABLEHASH DIRHASH SIZE MODIFIED FILE
// C a card, E an event; the hashes (16 hex digits, FNV-1a) of the item
// as the table gave it and of the file as it lay in the directory after
// the sync; SIZE and MODIFIED (nanoseconds) tell an unchanged file
// without reading it; FILE its name in the directory. A missing or
// unreadable state file is a first sync (sync_rules.h).
#pragma once

#include <string>

namespace vx::contacts {

struct SyncOptions {
  std::string table;
  std::string contactsDir, calendarDir;  // empty: that side is not synced
  bool dryRun = false;
  bool preferDir = false;
};

// The exit status; the summary line on standard output, what was done
// or found on standard error.
int Sync(const SyncOptions& options);

}  // namespace vx::contacts
