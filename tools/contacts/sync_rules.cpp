#include "tools/contacts/sync_rules.h"

namespace vx::contacts {

SyncDecision Decide(const ItemState& s, bool preferDir) {
  const bool tableChanged = s.inTable && (!s.inState || s.tableHash != s.stateTableHash);
  const bool dirChanged = s.inDir && (!s.inState || s.dirHash != s.stateDirHash);
  if (s.inTable && s.inDir) {
    if (s.equal || (!tableChanged && !dirChanged)) return {SyncAction::Nothing, false};
    if (tableChanged && dirChanged)
      return {preferDir ? SyncAction::UpdateTable : SyncAction::WriteFile, true};
    return {tableChanged ? SyncAction::WriteFile : SyncAction::UpdateTable, false};
  }
  if (s.inTable) {
    if (!s.inState) return {SyncAction::WriteFile, false};  // new in the program
    // The file was removed from the directory since the last sync.
    if (tableChanged) return {preferDir ? SyncAction::DeleteInTable : SyncAction::WriteFile, true};
    return {SyncAction::DeleteInTable, false};
  }
  if (s.inDir) {
    if (!s.inState) return {s.canAdd ? SyncAction::AddToTable : SyncAction::Foreign, false};
    // Deleted (or its next contact cleared) in the program since the last sync.
    if (dirChanged) return {preferDir ? SyncAction::AddToTable : SyncAction::RemoveFile, true};
    return {SyncAction::RemoveFile, false};
  }
  return {SyncAction::Forget, false};
}

}  // namespace vx::contacts
