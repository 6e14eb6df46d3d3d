/*
 * Stands between the user's commands and the table's writes, turning refusals and failures into
 * message boxes. A write runs with errors kept quiet; the error code is then read, its text is
 * shown and the error is cleared, so the caller goes on with a clean state. Deletion chains two
 * such writes, and only a pack that leaves the table read-only raises an error of its own.
 */
#include "customer/safe_write.h"

#include <string>

#include "customer/index_set.h"
#include "platform/core/error.h"
#include "platform/table/table.h"
#include "platform/toolkit/message.h"

namespace vx::customer {

namespace {

constexpr std::string_view PressAnyKey = ";;Press any key...";

std::string tableFile() { return TableName() + ".DBF"; }

}  // namespace

// With width 10, "one two three" gives "one two;three", because 7 + 1 + 5 exceeds 10. A longer
// word is cut: with width 4, "abcdefghij" gives "abcd;efgh;ij". The pending line is flushed before
// such a cut, so the order of the text is kept. The width must be at least 1; an empty text gives
// an empty result.
std::string BoxLines(std::string_view text, size_t width) {
  std::string out, line;
  size_t i = 0;
  while (i < text.size()) {
    size_t blank = text.find(' ', i);
    std::string_view word = text.substr(i, blank == std::string_view::npos ? std::string_view::npos : blank - i);
    i = blank == std::string_view::npos ? text.size() : blank + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += (out.empty() ? "" : ";") + line;
      line.clear();
    }
    while (word.size() > width) {  // a word longer than a line (a long name)
      out += (out.empty() ? "" : ";") + std::string(word.substr(0, width));
      word.remove_prefix(width);
    }
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  if (!line.empty()) out += (out.empty() ? "" : ";") + line;
  return out;
}

bool RefuseChange() {
  if (!TableReadOnly()) return false;
  MessageBox(BoxLines(tableFile() + " is opened read-only: customers and their memos cannot be added, changed "
                                    "or deleted.") +
             std::string(PressAnyKey));
  return true;
}

// The read-only test comes first and shows its own message, so only one box appears. A count equal
// to MaxIndexedRecords is already refused.
bool RefuseAdd() {
  if (RefuseChange()) return true;
  if (RecCount() < MaxIndexedRecords) return false;
  MessageBox(BoxLines(tableFile() + " holds " + std::to_string(RecCount()) +
                      " customers, the most its indexes can number: no customer can be added.") +
             std::string(PressAnyKey));
  return true;
}

bool WriteShown(std::string_view what, const std::function<void()>& write) {
  // An error left from earlier would otherwise be taken for a failure of this write.
  ClearError();
  {
    QuietErrors quiet;
    write();
  }
  if (ErrorCode() == 0) return true;
  // The text is fetched before ClearError and kept in a copy for the box. By now the inner block
  // has ended, so errors are no longer quiet.
  const std::string why = FailureText(ErrorMessage());
  ClearError();
  MessageBox("The " + std::string(what) + " could not be saved:;" + BoxLines(why, 70) +
             ";;The files are as they were. Make room on the disk, then;accept again, or leave with Esc." +
             std::string(PressAnyKey));
  return false;
}

void ReindexShown(const std::function<void()>& reindex) {
  ClearError();
  {
    QuietErrors quiet;
    reindex();
  }
  if (ErrorCode() == 0) return;
  const std::string why = FailureText(ErrorMessage());
  ClearError();
  MessageBox("The index could not be brought up to date:;" + BoxLines(why, 70) +
             ";;The customers are shown in the order they were added;until the index is opened again." +
             std::string(PressAnyKey));
}

void DeleteAndPack() {
  if (!WriteShown("deletion", DeleteRec)) return;
  if (WriteShown("deletion", Pack)) return;
  // The deletion mark was written just before, so the table could still be written then; read-only
  // here means the pack stopped part-way. After any other failure the program goes on from the
  // first record.
  if (TableReadOnly())
    RaiseError(Err::DiskWrite, "The pack of " + TableFileName() +
                                   " stopped part-way; it is finished when the program starts again [Pack]");
  GoTop();
}

void ShowOpenNotices() {
  for (const std::string& notice : OpenNotices()) MessageBox(BoxLines(notice) + std::string(PressAnyKey));
}

}  // namespace vx::customer
