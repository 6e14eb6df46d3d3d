// The engine as the table layer sees it (platform/table/index_hooks.h),
// and the application's operations. Each entry runs guarded: a failure
// reported with error display off abandons it without unwinding into the
// table layer or the application.
#include <cstdlib>

#include "index/engine.h"
#include "platform/core/error.h"
#include "platform/table/index_hooks.h"
#include "platform/table/table.h"

namespace vx::ind {

void seekNearest(const std::string& key);

namespace {

// Reads of slot 1 under its shared lock when other programs may change
// it; a walk that goes on from where it stood first finds its place again
// when they did.
template <class F>
auto underReadLock(bool goesOn, F f) {
  IndexControl* ic = slotIndex(1);
  if (!ic || !ic->shared || ic->lockDepth > 0 || leaseHeld(*ic)) return f();
  if (takeLease(*ic) && goesOn) resyncAfterChange();
  return f();
}

class EngineHooks final : public IndexHooks {
 public:
  bool indexActive() override { return slotIndex(1) != nullptr; }
  uint32_t goTop() override {
    return position([] { return underReadLock(false, [] { return ind::goTop(1, "[GoTop/FindFirstRec]"); }); });
  }
  uint32_t goBottom() override {
    return position([] { return underReadLock(false, [] { return ind::goBottom(1, "[GoBottom/FindLastRec]"); }); });
  }
  uint32_t skipNext() override {
    return position([] { return underReadLock(true, [] { return ind::skipNext(1); }); });
  }
  uint32_t skipPrev() override {
    return position([] { return underReadLock(true, [] { return ind::skipPrev(1); }); });
  }
  bool bof() override {
    IndexControl* ic = slotIndex(1);
    return ic ? ic->bof : true;
  }
  bool eof() override {
    IndexControl* ic = slotIndex(1);
    return ic ? ic->eof : true;
  }
  void setBof() override {
    if (IndexControl* ic = slotIndex(1)) ic->bof = true;
  }
  void setEof() override {
    if (IndexControl* ic = slotIndex(1)) ic->eof = true;
  }
  // The engine's own moves have positioned the index already.
  void syncIndex() override {
    if (engine().engineMoves == 0) guarded([] { underReadLock(false, [] { ind::syncIndex(); }); });
  }
  // After an append or replace hook that failed, the key capture the
  // table layer runs next would only bury the hook's error under its own.
  void captureKeys() override {
    if (hookFailed_) {
      hookFailed_ = false;
      return;
    }
    if (engine().engineMoves == 0) guarded([] { ind::captureKeys(); });
  }
  // Asked at every move: the area is looked up once.
  bool anyIndexOpen() override {
    const Area& a = area();
    for (int s = 1; s <= MaxIndexSlots; ++s)
      if (a.current[size_t(s)]) return true;
    return false;
  }
  void appendHook() override { hookFailed_ = !completes([] { ind::appendHook(); }); }
  void replaceHook() override { hookFailed_ = !completes([] { ind::replaceHook(); }); }
  void closeIndexes() override { closeAll(areaNumber()); }
  void reindex() override {
    ClearError();
    guarded([] { ind::reindex(); });
  }
  void packed(const std::vector<uint32_t>& removed) override {
    ClearError();
    guarded([&] { ind::reindexAfterPack(removed); });
  }
  bool slotOpen(int slot) override { return slotIndex(slot) != nullptr; }
  std::string slotFileName(int slot) override { return slotIndex(slot) ? slotIndex(slot)->name : std::string(); }
  bool slotSoundex(int slot) override { return slotIndex(slot) && slotIndex(slot)->soundex; }
  bool slotAscending(int slot) override { return slotIndex(slot) && !slotIndex(slot)->descending; }
  std::string slotKey(int slot) override {
    IndexControl* ic = slotIndex(slot);
    return ic && ic->keyMaker ? ic->keyMaker() : std::string();
  }
  bool found() override { return engine().found; }
  void setFound(bool on) override { engine().found = on; }

 private:
  template <class F>
  bool completes(F f) {
    bool done = false;
    guarded([&] {
      f();
      done = true;
    });
    return done;
  }
  bool hookFailed_ = false;

  template <class F>
  uint32_t position(F f) {
    uint32_t r = 0;
    guarded([&] { r = f(); });
    return r;
  }
};

void closeEverything() {
  for (int a = 1; a <= MaxAreas; ++a) closeAll(a);
}

}  // namespace

}  // namespace vx::ind

namespace vx {

using namespace ind;

void InitIndexEngine() {
  static EngineHooks hooks;
  static bool registered = false;
  engine();
  SetIndexHooks(&hooks);
  if (!registered) {
    registered = true;
    // The exit handler reports through the error reporter and asks the
    // table layer; their state must be made before the handler is
    // registered so that it is destroyed after the handler has run.
    (void)ErrorCode();
    (void)CurrentArea();
    // Headers changed in memory reach their files even when the program
    // ends without closing its tables.
    std::atexit(closeEverything);
  }
}

void Set_Index_To(const std::string& spec, KeyMaker keyMaker, int order) {
  ClearError();
  guarded([&] { setIndexTo(spec, keyMaker, order); });
}

void SET_ORDER_TO(int order) {
  ClearError();
  guarded([&] { setOrderTo(order); });
}

int CurrentOrder() {
  int order = 0;
  guarded([&] { order = currentOrder(); });
  return order;
}

void CloseIndexes() { closeAll(areaNumber()); }

void CloseAllIndexes() { closeEverything(); }

void Index_On(const std::string& spec, KeyMaker keyMaker) {
  ClearError();
  guarded([&] {
    closeAll(areaNumber());
    if (slotIndex(1)) fail(Err::Internal, "Internal error: IND pointer already allocated (L1705).");
    ClearError();
    makeIndex(spec, keyMaker);
    if (ErrorCode() == 0) setIndexTo(spec, keyMaker, 1);
  });
}

void MakeIndex(const std::string& spec, KeyMaker keyMaker) {
  ClearError();
  guarded([&] { makeIndex(spec, keyMaker); });
}

void SetSortThreads(unsigned threads) { setSortThreads(threads); }

void RemoveBuildLeftovers(const std::string& spec) {
  ClearError();
  guarded([&] { removeBuildLeftovers(spec); });
}

void REINDEX() {
  ClearError();
  guarded([] { reindex(); });
}

void ReindexControlling() {
  ClearError();
  guarded([] { reindexControlling(true); });
}

void ReindexOutOfStep() {
  ClearError();
  guarded([] { reindexControlling(false); });
}

void ReindexFromOpenIndexes() {
  ClearError();
  guarded([] { reindex(true); });
}

void FIND(const std::string& key) {
  ClearError();
  guarded([&] { underReadLock(false, [&] { find(key); }); });
}

void SeekNearest(const std::string& key) {
  guarded([&] { underReadLock(false, [&] { seekNearest(key); }); });
}

bool Found() { return engine().found; }

}  // namespace vx
