// Holds the files a test writes to a size for a scope, as a full disk
// would: a write past it fails with EFBIG, also for root, whom
// permissions do not stop. The signal the system sends with it (SIGXFSZ)
// is the program's own to ignore (the file layer does), not the test's.
#pragma once

#include <sys/resource.h>

namespace vxtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

}  // namespace vxtest
