// Files in the working directory, as DOS saw them: a name matches an
// existing directory entry without regard to case (VENDALUX.DBF,
// Vendalux.dbf and vendalux.DBF are one file); a new file is created with
// the name as the program writes it. Every subsystem opens its files
// through these helpers so that the rule holds everywhere.
//
// A name may carry a directory part ("data/ITEM.DBF", "/tmp/x.txt"): only
// its last component is matched without regard to case, in that
// directory. When several entries differ only in case, an exact match
// wins, otherwise the first in directory order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vx {

// The path of the existing file that the name stands for, or the name
// unchanged when there is none (so that creating it uses the name as
// written).
std::string ResolveFileName(std::string_view name);

// A regular file (or device) of that name exists, matched without regard
// to case. Directories do not count.
bool FileExists(std::string_view name);

// A non-empty name without NUL or "/" that can be created in the working
// directory (an existing file of that name is valid; a missing one is
// created and removed again to find out).
bool ValidFileName(std::string_view name);

// open(2) on the resolved name; returns the descriptor or -1 with errno
// set. O_CLOEXEC is always added.
int OpenFile(std::string_view name, int flags, unsigned mode = 0644);
// fopen(3) on the resolved name; nullptr with errno set on failure.
std::FILE* OpenStream(std::string_view name, const char* mode);

// Reads a whole file into `out`; false with errno set on failure.
bool ReadWholeFile(std::string_view name, std::string& out);

// Puts `bytes` in place of the file's content so that a failure or a
// crash at any moment leaves either the old file whole or the new one
// whole: written to a new file in the same directory, flushed, then
// renamed over the old one. False with errno set; the old file is
// untouched and no work file is left.
bool ReplaceFileContent(std::string_view name, std::string_view bytes);
// Appends `bytes` to the file (created when missing) and flushes it; on a
// failure the file is cut back to its old length. False with errno set.
bool AppendToFile(std::string_view name, std::string_view bytes);

// pread/pwrite that retry until all bytes are moved. ReadAt returns the
// bytes read (short only at end of file) or -1; WriteAt returns false on
// failure with errno set.
long ReadAt(int fd, void* buf, size_t n, uint64_t pos);
bool WriteAt(int fd, const void* buf, size_t n, uint64_t pos);
// The file's size, or -1.
int64_t FileSize(int fd);
// fdatasync; false with errno set on failure.
bool FlushToDisk(int fd);

// Removes / renames files by resolved name; false with errno set.
bool RemoveFile(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);

// The name's extension including the dot ("" when none), looking only at
// the last path component.
std::string FileExtension(std::string_view name);
// The name with `ext` (".DBT") in place of its extension, or added.
std::string ChangeExtension(std::string_view name, std::string_view ext);

}  // namespace vx
