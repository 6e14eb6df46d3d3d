// A fatal error turned into an exception, so that a test can see the
// code and message the program would have ended with and go on.
#pragma once

#include <string>

namespace vxtest {

struct Fatal {
  int code;
  std::string message;
};

// For SetFatalHandler.
inline void ThrowFatal(int code, const std::string& message) { throw Fatal{code, message}; }

}  // namespace vxtest
