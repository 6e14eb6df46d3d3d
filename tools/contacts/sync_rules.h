// What a sync does with one item (a customer's card, or its next-contact
// event) from what the table, the directory and the state of the last
// sync hold of it. Pure rules, so that they are tested on their own.
//
// An item is "changed" on a side when that side holds it and its hash
// differs from the one the state kept for that side after the last sync,
// or when the state has no entry for it. A missing state file is a first
// sync: nothing is known, so an item on both sides is changed on both,
// and `equal` (the card or event says what the customer says) turns that
// into nothing to do but remembering the hashes.
#pragma once

#include <cstdint>
#include <string>

namespace vx::contacts {

struct ItemState {
  bool inTable = false;   // the table holds it (a customer not marked deleted; for
                          // events: one with a next-contact date)
  bool inDir = false;     // the directory holds its file
  bool inState = false;   // the last sync saw it
  uint64_t tableHash = 0, dirHash = 0;
  uint64_t stateTableHash = 0, stateDirHash = 0;
  bool equal = false;     // both sides hold it and they say the same
  bool canAdd = true;     // an item only in the directory may become a customer
};

enum class SyncAction {
  Nothing,      // nothing to do (the state is brought up to date)
  WriteFile,    // the table's version goes to the directory
  RemoveFile,   // the customer is deleted or has no next contact any more
  UpdateTable,  // the directory's version changes the customer
  AddToTable,   // a new card becomes a customer
  DeleteInTable,  // the card was removed: the customer is marked deleted,
                  // the event was removed: the next contact is cleared
  Forget,       // on neither side any more: the state drops it
  Foreign,      // a file of no customer of ours: left alone and named
};

struct SyncDecision {
  SyncAction action = SyncAction::Nothing;
  // Changed on both sides: the losing version is kept beside the file
  // (UID.vcf.conflict) or named.
  bool conflict = false;
};

SyncDecision Decide(const ItemState& s, bool preferDir);

}  // namespace vx::contacts
