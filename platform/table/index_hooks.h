// The seam between the table layer and the index engine. The table layer
// knows nothing of index files: it asks whoever registered these hooks
// (the index engine, at start-up) to drive the order of the current work
// area and to follow appends and replaces. With no hooks registered, or
// with slot 1 of the current area empty, tables move in record order.
//
// The engine reaches the table layer through the table layer's own public
// operations (platform/table/table.h): RecCount, RecNo, GO (RecCount + 1
// is end of file), the current area and its table name, the visibility
// test of the current record and the after-move callback; LoadRecord is
// GO for the engine's own walks (no syncIndex, no callback).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

class IndexHooks {
 public:
  virtual ~IndexHooks() = default;

  // Slot 1 of the current area holds an index. The table layer asks
  // before every positioning and calls the operations below only then.
  virtual bool indexActive() = 0;
  // Record numbers of the first and last entry, and of the entry after or
  // before the current one, of the slot-1 index (0 when there is none).
  virtual uint32_t goTop() = 0;
  virtual uint32_t goBottom() = 0;
  virtual uint32_t skipNext() = 0;
  virtual uint32_t skipPrev() = 0;
  virtual bool bof() = 0;
  virtual bool eof() = 0;
  virtual void setBof() = 0;
  virtual void setEof() = 0;
  // After GO by record number, and after reaching end of file.
  virtual void syncIndex() = 0;
  // At the end of every positioning, and after a replace; called whenever
  // anyIndexOpen() says so (every slot's key must follow the record).
  virtual void captureKeys() = 0;

  // Called with any slot open (the engine walks all 16 slots of the area).
  virtual bool anyIndexOpen() = 0;
  // After a record was appended (the new record is current).
  virtual void appendHook() = 0;
  // After the current record was written, before captureKeys.
  virtual void replaceHook() = 0;
  // When the current area's table is closed.
  virtual void closeIndexes() = 0;
  // After the table was packed.
  virtual void reindex() = 0;
  // After a pack that removed the records `removed` (ascending record
  // numbers of the table before the pack) and kept the others in order.
  virtual void packed(const std::vector<uint32_t>& removed) {
    (void)removed;
    reindex();
  }

  // Slot queries for the browser and other toolkit pieces; slot 1..16.
  virtual bool slotOpen(int slot) = 0;
  virtual std::string slotFileName(int slot) = 0;
  virtual bool slotSoundex(int slot) = 0;
  virtual bool slotAscending(int slot) = 0;
  // The key the slot's key maker gives for the current record.
  virtual std::string slotKey(int slot) = 0;

  // The engine's `Found`, which the table layer saves before and restores
  // after running an area's after-move callback, so that a callback that
  // searches an index does not change what the application reads.
  virtual bool found() { return false; }
  virtual void setFound(bool) {}
};

// Registers the engine's hooks (nullptr: none). The table layer does not
// own them.
void SetIndexHooks(IndexHooks* hooks);
IndexHooks* GetIndexHooks();

}  // namespace vx
