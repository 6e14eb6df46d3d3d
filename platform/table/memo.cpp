// The memo file of the current table (layout in dbf_format.h): reading a
// memo as text or lines, writing a new memo at the end, raw byte reads.
#include <algorithm>

#include "platform/core/activity.h"
#include "platform/core/error.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"
#include "platform/table/area.h"
#include "platform/table/dbf_format.h"
#include "platform/table/table.h"

namespace vx {

using detail::Area;
using detail::InvalidFormat;
using detail::readBytes;
using detail::sizeOf;

namespace {

Area* needMemo(const char* routine) {
  Area* a = detail::NeedTable(routine);
  if (!a) return nullptr;
  if (a->memo.isOpen()) return a;
  RaiseError(Err::FileNotOpen, "No memo file for " + a->name + " [" + routine + "]");
  return nullptr;
}

// With write-through on, the memo reaches the disk before anything
// names it; a failed flush is a failed write.
bool flushMemo(Area& a) {
  if (!Settings().tableFlush || a.memo.flush() == 0) return true;
  detail::FileError("Error flushing memo file", a.memoPath, "WriteMemoText");
  return false;
}

}  // namespace

namespace {

// The memo's text into `text`; false after reporting a failure.
bool readMemo(uint32_t block, std::string& text) {
  text.clear();
  if (block == 0) return true;
  Area* a = needMemo("ReadMemoText");
  if (!a) return false;
  int64_t size = sizeOf(a->memo);
  uint64_t pos = uint64_t(block) * a->memoBlockSize;
  if (size < 0 || pos >= static_cast<uint64_t>(size)) {
    RaiseError(InvalidFormat, "Memo block " + std::to_string(block) + " is past the end of " +
                                  a->memoPath + " [ReadMemoText]");
    return false;
  }
  char buf[dbf::MemoBlock];
  // dBase IV writes a memo as FF FF 08 00, its length (header included),
  // then the text; read such memos by their length.
  unsigned char head[dbf::Memo4HeaderSize];
  if (readBytes(a->memo, head, sizeof head, pos) == static_cast<long>(sizeof head) &&
      std::equal(dbf::Memo4Mark, dbf::Memo4Mark + 4, head)) {
    uint32_t len = dbf::get32(head + 4);
    uint64_t avail = static_cast<uint64_t>(size) - pos;
    if (len < dbf::Memo4HeaderSize || len > avail) {
      RaiseError(InvalidFormat, "Memo block " + std::to_string(block) + " of " + a->memoPath +
                                    " has an impossible length [ReadMemoText]");
      return false;
    }
    text.resize(len - dbf::Memo4HeaderSize);
    if (readBytes(a->memo, text.data(), text.size(), pos + dbf::Memo4HeaderSize) !=
        static_cast<long>(text.size())) {
      detail::FileError("Error reading memo file", a->memoPath, "ReadMemoText");
      return false;
    }
    ActivityTick();
    size_t end = text.find(static_cast<char>(dbf::MemoEnd));
    if (end != std::string::npos) text.resize(end);
    return true;
  }
  for (;;) {
    long got = readBytes(a->memo, buf, sizeof buf, pos);
    if (got < 0) {
      detail::FileError("Error reading memo file", a->memoPath, "ReadMemoText");
      return false;
    }
    ActivityTick();
    for (long i = 0; i < got; ++i) {
      if (static_cast<unsigned char>(buf[i]) == dbf::MemoEnd) return true;
      text += buf[i];
    }
    // A memo without its end mark ends with the file.
    if (got < static_cast<long>(sizeof buf)) return true;
    pos += static_cast<uint64_t>(got);
  }
}

}  // namespace

std::string ReadMemoText(uint32_t block) {
  std::string text;
  return readMemo(block, text) ? text : std::string();
}

std::vector<std::string> ReadMemoLines(uint32_t block, size_t maxLines) {
  std::vector<std::string> lines;
  std::string text;
  if (block == 0 || maxLines == 0 || !readMemo(block, text)) return lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // CR ends a line, and so does a lone LF (text written by other tools).
    // The soft return 141 LF ends one too and leaves the mark, so that
    // writing the lines back gives the same bytes; 141 alone is the
    // character it stands for in the PC character set.
    bool soft = c == dbf::SoftReturn && i + 1 < text.size() && text[i + 1] == '\n';
    if (c == '\r' || c == '\n' || soft) {
      if (soft) line += static_cast<char>(SoftBreakMark);
      if (c != '\n' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      if (lines.size() >= maxLines) return lines;
    } else {
      line += static_cast<char>(c);
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

uint32_t WriteMemoText(std::string_view text) {
  if (text.empty()) return 0;
  Area* a = needMemo("WriteMemoText");
  if (!a) return 0;
  if (a->damaged || a->readOnly) {
    RaiseError(a->readOnly ? Err::AccessDenied : InvalidFormat,
               "Table " + a->path + " is not written [WriteMemoText]");
    return 0;
  }
  if (a->version & dbf::Dbase4MemoBit) {
    RaiseError(InvalidFormat, "Memo file " + a->memoPath +
                                  " is not a dBase III memo file and is not written [WriteMemoText]");
    return 0;
  }
  // Memos of all programs are added one at a time: each goes after the
  // file's last block as it is then.
  RangeLock adding;
  if (a->shared && adding.acquire(a->file, detail::MemoLockByte, 1, LockKind::Exclusive, true) != 0) {
    detail::FileError("Unable to lock table", a->path, "WriteMemoText");
    return 0;
  }
  unsigned char head[4];
  if (readBytes(a->memo, head, sizeof head, dbf::MemoOffNextFree) != 4) {
    RaiseError(InvalidFormat, "Memo file " + a->memoPath + " has no header [WriteMemoText]");
    return 0;
  }
  // The new memo goes right after the last block of the file, whatever
  // the header says: a next-free block below that would write over memos
  // in use, one above it (a damaged header) would leave a hole of up to
  // two terabytes in the file. dBase itself keeps the two equal.
  int64_t size = sizeOf(a->memo);
  if (size < 0) {
    detail::FileError("Error reading memo file", a->memoPath, "WriteMemoText");
    return 0;
  }
  uint64_t used = (static_cast<uint64_t>(size) + dbf::MemoBlock - 1) / dbf::MemoBlock;
  uint64_t next = std::max<uint64_t>(used, 1);

  // A 0x1A inside the text would end the memo when it is read back.
  std::string bytes(text);
  for (auto& c : bytes)
    if (static_cast<unsigned char>(c) == dbf::MemoEnd) c = ' ';
  bytes += static_cast<char>(dbf::MemoEnd);
  bytes += static_cast<char>(dbf::MemoEnd);
  uint64_t blocks = (bytes.size() + dbf::MemoBlock - 1) / dbf::MemoBlock;
  if (next + blocks > UINT32_MAX) {
    RaiseError(Err::InvalidSize, "Memo file " + a->memoPath + " is full [WriteMemoText]");
    return 0;
  }
  bytes.resize(blocks * dbf::MemoBlock, '\0');
  a->memoCacheBlock = UINT64_MAX;
  // A write that fails part-way (a full disk) is cut away again and the
  // header's next free block put back: the file is as it was.
  const unsigned char oldHead[4] = {head[0], head[1], head[2], head[3]};
  auto undo = [&] {
    const FileFailure reported = LastFileFailure();
    a->memo.truncate(uint64_t(size));
    a->memo.writeAt(dbf::MemoOffNextFree, oldHead, sizeof oldHead);
    a->memo.flush();
    SetFileFailure(reported);
    return 0u;
  };
  if (a->memo.writeAt(next * dbf::MemoBlock, bytes.data(), bytes.size()) != 0) {
    detail::FileError("Error writing memo file", a->memoPath, "WriteMemoText");
    return undo();
  }
  if (!flushMemo(*a)) return undo();
  dbf::put32(head, static_cast<uint32_t>(next + blocks));
  if (a->memo.writeAt(dbf::MemoOffNextFree, head, sizeof head) != 0) {
    detail::FileError("Error writing memo file", a->memoPath, "WriteMemoText");
    return undo();
  }
  if (!flushMemo(*a)) return undo();
  ActivityTick();
  return static_cast<uint32_t>(next);
}

uint32_t WriteMemoLines(const std::vector<std::string>& lines, bool softBreaks) {
  if (lines.empty() || (lines.size() == 1 && lines[0].empty())) return 0;
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    bool soft = softBreaks && !line.empty() &&
                static_cast<unsigned char>(line.back()) == SoftBreakMark;
    if (soft) line.remove_suffix(1);
    text += line;
    if (i + 1 < lines.size()) text += soft ? std::string("\x8d\n") : std::string("\r\n");
  }
  if (text.empty()) text = "\r\n";  // lines that were only marks
  return WriteMemoText(text);
}

size_t MemoReadBytes(uint64_t pos, void* buffer, size_t n) {
  Area& a = detail::CurArea();
  if (!a.open() || !a.memo.isOpen() || n == 0) return 0;
  long got = readBytes(a.memo, buffer, n, pos);
  return got < 0 ? 0 : static_cast<size_t>(got);
}

int MemoReadByte(uint64_t pos) {
  Area& a = detail::CurArea();
  if (!a.open() || !a.memo.isOpen()) return -1;
  uint64_t block = pos / dbf::MemoBlock;
  if (block != a.memoCacheBlock) {
    a.memoCache.resize(dbf::MemoBlock);
    long got = readBytes(a.memo, a.memoCache.data(), dbf::MemoBlock, block * dbf::MemoBlock);
    a.memoCache.resize(got < 0 ? 0 : static_cast<size_t>(got));
    a.memoCacheBlock = block;
  }
  size_t at = static_cast<size_t>(pos % dbf::MemoBlock);
  return at < a.memoCache.size() ? static_cast<unsigned char>(a.memoCache[at]) : -1;
}

}  // namespace vx
