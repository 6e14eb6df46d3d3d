// Opening, building and re-indexing the customer index set.
#include <array>

#include "customer/app_state.h"
#include "customer/index_set.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"

namespace vx::customer {

namespace {

// Builds pass NOCACHE; later opens of the same files use the plain name.
constexpr std::string_view BuildOption = " NOCACHE";
constexpr std::string_view ReindexMessage = "Re-indexing active index... WITHSCALE";
constexpr std::string_view RebuildCustomerMessage = "INDEXING VENDALUX... WITHSCALE";
// Codes from 201 up are the toolkit's own errors (a damaged or stale
// file); operating-system errors are not cured by a rebuild.
constexpr int ToolkitErrorsAbove = 200;

constexpr const char* CustomerIndex = "VENDALUX.IND";
constexpr char StartCode = '1';

struct StartUpBuild {
  const char* file;
  std::string (*keyMaker)();
  std::string_view message;
};

// The files built at start-up when missing, in the order they are built.
constexpr std::array<StartUpBuild, 7> StartUpBuilds{{
    {"PHONE.IND", KeyPhone, "INDEXING PHONE... WITHSCALE"},
    {"LAST.IND", KeyLastContact, "INDEXING DATE... WITHSCALE"},
    {"NALAST.IND", KeyLastContactText, "INDEXING DATE... WITHSCALE"},
    {"STATE.IND", KeyState, "INDEXING STATE... WITHSCALE"},
    {"DATE.IND", KeyNextContact, "INDEXING CO DATE... WITHSCALE"},
    {"NADATE.IND", KeyNextContactText, "INDEXING CO DATE... WITHSCALE"},
    {"CITY.IND", KeyCity, "INDEXING CITY... WITHSCALE"},
}};

struct IndexSetState {
  char currentCode = ' ';
  bool reindexPending = false;
};

IndexSetState& state() {
  static IndexSetState s;
  return s;
}

void build(std::string_view file, const KeyMaker& keyMaker) {
  MakeIndex(std::string(file) + std::string(BuildOption), keyMaker);
}

void buildUnderScale(std::string_view file, const KeyMaker& keyMaker, std::string_view message) {
  ScaleBox(message);
  ScaleOn();
  build(file, keyMaker);
  ScaleOff();
}

// A build at start-up that fails (a full disk) is told with the file and
// the system's reason, the old file (if any) whole; the user makes room
// and tries again, or leaves, and the program then ends with the failure.
void buildAtStartUp(std::string_view file, const KeyMaker& keyMaker, std::string_view message) {
  for (;;) {
    int code = 0;
    std::string why;
    {
      QuietErrors quiet;
      if (message.empty())
        build(file, keyMaker);
      else
        buildUnderScale(file, keyMaker, message);
      code = ErrorCode();
      why = ErrorMessage();
    }
    ClearError();
    if (code == 0) return;
    const char answer = MessageBox("The index " + std::string(file) + " could not be built:;" +
                                       BoxLines(FailureText(why), 70) +
                                       ";;Make room on the disk, then press R to try again,;or Esc to leave the program.",
                                   "r\x1b");
    if (answer != 'R') {
      RaiseError(code, why);
      return;
    }
  }
}

// Opens the file into the slot (order 1: the controlling index) with
// errors returned; the error code, 0 when it opened.
int openQuietly(std::string_view file, const KeyMaker& keyMaker, int slot = 1) {
  QuietErrors quiet;
  Set_Index_To(std::string(file), keyMaker, slot);
  const int code = ErrorCode();
  ClearError();
  return code;
}

bool sameFile(std::string_view a, std::string_view b) {
  const CustomerIndexFile* fa = IndexFileNamed(a);
  return fa && fa == IndexFileNamed(b);
}

// The message of a file's build at start-up.
std::string_view buildMessageOf(std::string_view file) {
  for (const StartUpBuild& b : StartUpBuilds)
    if (sameFile(file, b.file)) return b.message;
  return RebuildCustomerMessage;
}

// The eight files the program builds at start-up are kept up to date
// whichever file orders the table: they are open beside it, in orders 2
// and up, and the index engine moves their keys with every Add, Edit and
// browse edit (a pack rebuilds them with the open one). One that does not
// open (damaged, or stale after a stop in the middle of a change) is built
// again from the table first. The other four files are brought up to date
// whenever they are chosen.
// A table that is not written needs none of this. A file that cannot be
// built here (no room, no permission) is left out, for the next open of
// the set to try again; it is not worth ending the program for.
void openKeptFiles(std::string_view controlling) {
  if (TableReadOnly()) return;
  int slot = 2;
  auto keep = [&](const char* file, std::string (*keyMaker)()) {
    if (sameFile(file, controlling)) return;
    if (openQuietly(file, keyMaker, slot) != 0) {
      {
        QuietErrors quiet;
        buildUnderScale(file, keyMaker, buildMessageOf(file));
      }
      ClearError();
      if (openQuietly(file, keyMaker, slot) != 0) return;
    }
    ++slot;
  };
  keep(CustomerIndex, KeyCustomer);
  for (const StartUpBuild& b : StartUpBuilds) keep(b.file, b.keyMaker);
}

}  // namespace

void SetIndexLabel(std::string_view label) { Main().indexLabel = std::string(label); }
const std::string& IndexLabel() { return Main().indexLabel; }

char CurrentIndexCode() { return state().currentCode; }

void OpenIndex(std::string_view file, KeyMaker keyMaker, char code) {
  CloseIndexes();
  const int failed = openQuietly(file, keyMaker);
  state().currentCode = code;
  // A read-only table's indexes cannot be built: one that is missing or
  // does not fit the table leaves the customers in record order.
  if (failed != 0 && TableReadOnly()) {
    CloseIndexes();
    return;
  }
  // The rebuild runs with errors fatal again, so that a file that cannot
  // be built is reported instead of leaving the table without an order.
  if (failed != 0) return RebuildCurrentIndex();
  openKeptFiles(file);
}

void RebuildCurrentIndex() {
  const CustomerIndexFile* f = IndexFileForCode(state().currentCode);
  if (!f) return;
  CloseIndexes();
  build(f->file, f->keyMaker);
  if (ErrorCode() != 0) return;  // errors returned: the caller reads the code
  Set_Index_To(f->file, f->keyMaker, 1);
  if (ErrorCode() == 0) openKeptFiles(f->file);
}

namespace {

// afterChange: the open indexes have followed the change (an Add) and the
// engine has kept them in balance, so only one that a failed write left
// out of step is rebuilt; otherwise the open index is rebuilt as well.
void reindexActive(bool afterChange) {
  if (TableReadOnly()) return;  // nothing changed, and nothing can be written
  ScaleBox(ReindexMessage);
  if (CurrentOrder() == 0) return;
  // Reopening a rebuilt file moves the table to its first record; the
  // record the user was on (a customer just added) stays current.
  const bool atEnd = dEOF();
  const uint32_t here = RecNo();
  ScaleOn();
  if (afterChange)
    ReindexOutOfStep();
  else
    ReindexControlling();
  ScaleOff();
  if (ErrorCode() == 0 && RecNo() != (atEnd ? RecCount() + 1 : here)) GO(atEnd ? RecCount() + 1 : here);
}

}  // namespace

void ReindexActive() { reindexActive(false); }

void OpenCustomerIndexes() {
  state().reindexPending = false;
  if (TableReadOnly()) {  // the files that can be read are used, none is built
    OpenIndex(CustomerIndex, KeyCustomer, StartCode);
    return;
  }
  for (const StartUpBuild& b : StartUpBuilds)
    if (!FileExists(b.file)) buildAtStartUp(b.file, b.keyMaker, b.message);
  if (!FileExists(CustomerIndex)) buildAtStartUp(CustomerIndex, KeyCustomer, {});
  state().currentCode = StartCode;
  const int failed = openQuietly(CustomerIndex, KeyCustomer);
  if (failed == 0) return openKeptFiles(CustomerIndex);
  // The rebuild runs with errors fatal, so that its own failure is the
  // one reported; an operating-system error is left to the open below.
  if (failed > ToolkitErrorsAbove) buildUnderScale(CustomerIndex, KeyCustomer, RebuildCustomerMessage);
  Set_Index_To(CustomerIndex, KeyCustomer, 1);
  openKeptFiles(CustomerIndex);
}

void ReindexAfterAdd() {
  state().reindexPending = true;
  reindexActive(true);
}

void ReindexIfPending() {
  if (!state().reindexPending) return;
  state().reindexPending = false;
  reindexActive(true);
}

bool ReindexPending() { return state().reindexPending; }

}  // namespace vx::customer
