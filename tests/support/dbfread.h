// An independent dBase reader (python3-dbfread) for checking the files
// the program writes. Tests that need it skip when it is not installed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vxtest {

// The Debian package installs into the system's python3, which a
// python3 earlier on PATH may not see.
inline std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

inline bool HaveDbfread() {
  return std::system((Python() + " -c 'import dbfread' >/dev/null 2>&1").c_str()) == 0;
}

// What the shell command writes on its standard output.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace vxtest
