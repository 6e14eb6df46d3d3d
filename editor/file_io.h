// The editor's text files: loading a document, inserting a file as the
// block, saving the document or the block, and asking for a file name.
//
// Text file format (letters, memoranda, the call-memo file, blocks):
//   plain CP437 text, one document line per file line;
//   reading: a line ends with CR LF, LF alone or CR alone; a final line
//     end does not start another line, so an empty file holds no lines
//     and "\r\n" one empty line; a line longer than MaxLineLength (255)
//     characters is split, never cut: it goes on in the next document
//     line, broken after its last blank within 255 characters (at 255
//     when it has none); the byte TextEndOfFile (26) ends the text;
//   writing: every line loses its trailing blanks and ends with CR LF.
//
// Names are file paths; an existing file is found without regard to the
// case of its last component (platform/core/files.h). Every failure is
// shown to the user here (a message box) before the function returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx::editor {

constexpr uint8_t TextEndOfFile = 26;
constexpr char BackupExtension[] = ".BAK";

// The document becomes the file: every line freed, the file inserted at
// line 1 column 1, the document name set to `name` (give a full path;
// the display name is derived from it), the modified flags cleared, the
// block unmarked, the cursor at line 1, column 1, row 1. True when the
// whole file was read. False after a message ("Disk read error reading
// file", "Insufficient memory to read file. ", "Maximum of N lines
// allowed" / "Entire file not loaded."); the document then holds what
// was read so far and still takes the name. Needs an allocated store;
// draws nothing but the "Reading" note on the status row.
bool FullLoad(const std::string& name);

// Inserts the file at the cursor as the marked block: the text after
// the cursor follows the inserted text (on the last inserted line for a
// one-line file, else on a line of its own); the cursor line stays
// current; the modified flags are set when anything was inserted. An
// empty file inserts nothing. True when the whole file was read; false
// after one of FullLoad's messages, keeping what was inserted.
bool InsertFileAsBlock(const std::string& name);

enum class SaveKind {
  Document,  // under the document's name (asks for one for NONAME.TXT)
  NewName,   // the document under a name asked for
  Block,     // the block's text, under a name asked for
};
// Saves; true on success, also when there was nothing to write: memo
// editing, an unchanged document under its name, an empty answer to the
// name question. False when the file could not be written ("Insufficient
// disk space." is shown here; callers show "Error writing current
// file."). A saved document takes the name and its modified flags are
// cleared; a written block changes neither the document's name nor its
// state. Unless NOBACKUP, an existing document file becomes its backup
// (BackupNameOf) once the new text is written. A failed save leaves the
// file and its backup as they were.
bool Save(SaveKind kind);

// The backup of a file: its name up to the first "." of its last
// component, then ".BAK". Equal to the name for a file that is a backup.
std::string BackupNameOf(const std::string& fileName);

// Asks for a file name to write ("Save to File:", "Save Block To:")
// with the default answer; checks it (creatable, not a directory, not
// the reserved NONAME.TXT, overwrite question for an existing file) and
// asks again until it passes. Returns a full path, or "" when the user
// gave no name (or under NOCREATE, after "File creation not permitted.").
std::string AskFileName(std::string_view prompt, const std::string& defaultName);

// The name as the load prompts read it: trimmed, its last component
// upper-cased, the default extension added when it has none, made a
// full path (the default directory for a name without a directory).
std::string ExpandFileName(std::string_view typed);

// Free bytes on the file system of a directory; tests replace it
// (nullptr: the real one).
using FreeSpaceProbe = std::function<uint64_t(const std::string& directory)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);

// Shows a note in the block colour on the status row ("Reading  NAME",
// "Writing NAME"); DrawStatusLine removes it.
void ShowStatusRowNote(std::string_view text);

}  // namespace vx::editor
