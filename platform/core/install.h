// Where an installed program finds what it ships with, and the data
// directory it is started in.
//
// An installed tree is PREFIX/bin/vendalux beside PREFIX/share/vendalux/
// (the report forms and the editor's help file); the share directory is
// found from the program's own path, so a tree installed with any prefix,
// or moved whole, finds its files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// PREFIX/share/vendalux for the running program when that directory
// exists, otherwise "".
std::string InstalledShareDirectory();

// Makes `dir` the working directory; false with the system's reason.
bool EnterDirectory(std::string_view dir, std::string& why);

// Copies every regular file of `from` that the working directory lacks
// (names matched without regard to case) into it. Returns the names
// copied; a file that cannot be copied is named in `failed` with the
// reason, and the others are still copied.
std::vector<std::string> CopyMissingFiles(const std::string& from, std::vector<std::string>& failed);

}  // namespace vx
