// A private CUPS scheduler for the printing tests: its own configuration
// and spool under a scratch directory, a free port on 127.0.0.1, and a
// backend `vxfile` that appends each job to the file its device URI names
// (vxfile:/path/to/file). The filters of cups-filters are offered when
// installed, so that a queue with a PPD turns text into a PDF.
//
//   PrivateCupsd cups;
//   ASSERT_EQ(cups.start(path("cups")), "");
//   ASSERT_EQ(cups.addQueue("vxq", path("printed.out"), "-d"), "");
//
// CUPS_SERVER names the server while it runs, so lp and lpadmin reach it.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/dbfread.h"
#include "tests/support/files.h"
#include "tests/support/readiness.h"

namespace vxtest {

class PrivateCupsd {
 public:
  static constexpr const char* Cupsd = "/usr/sbin/cupsd";
  static constexpr const char* Filters = "/usr/lib/cups/filter";

  // cupsd, lp and lpadmin are there.
  static bool Installed() {
    return access(Cupsd, X_OK) == 0 && std::system("command -v lp >/dev/null && command -v lpadmin >/dev/null") == 0;
  }

  PrivateCupsd() = default;
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;
  ~PrivateCupsd() { stop(); }

  // Starts the scheduler with its files under `dir` and waits until it
  // answers; "" when it does, otherwise why not, with the server's log.
  std::string start(const std::string& dir) {
    dir_ = dir;
    prepareFiles();
    std::string failure;
    // Another process may take the free port before cupsd binds it: cupsd
    // then ends, and the next try has another port.
    for (int attempt = 1; attempt <= StartTries; ++attempt) {
      bool ended = false;
      failure = tryPort(&ended);
      if (failure.empty() || !ended) break;
    }
    return failure;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (!server_.empty()) unsetenv("CUPS_SERVER");
    server_.clear();
  }

  // A queue whose jobs are appended to `out`; lpadmin's other options
  // after it (a PPD with -m or -P, -d to make it the default). "" when
  // it was made, otherwise lpadmin's words and the server's log.
  std::string addQueue(const std::string& name, const std::string& out, const std::string& more = "") {
    std::string said = RunCommand("lpadmin -p " + name + " -v 'vxfile:" + out + "' -E " + more + " 2>&1 && echo added");
    if (said.size() >= 6 && said.compare(said.size() - 6, 6, "added\n") == 0) return "";
    return "lpadmin " + name + ": " + said + "\n" + log();
  }

  const std::string& server() const { return server_; }
  std::string log() const { return ReadFile(dir_ + "/log/error_log"); }

 private:
  static constexpr int StartTries = 3;

  void prepareFiles() {
    namespace fs = std::filesystem;
    const std::string& c = dir_;
    for (const char* d : {"", "/serverbin/backend", "/spool", "/cache", "/state", "/tmp", "/log"})
      fs::create_directories(c + d);
    // cupsd refuses backend directories others can write to; the filters
    // run as the server's user, read the spooled job and write their
    // temporary files, so the directory above must let them through.
    chmod(fs::path(c).parent_path().c_str(), 0711);
    for (const char* d : {"", "/serverbin", "/serverbin/backend"}) chmod((c + d).c_str(), 0755);
    chmod((c + "/tmp").c_str(), 01777);
    // cupsd starts every backend through its helper cups-exec.
    fs::create_directory_symlink("/usr/lib/cups/daemon", c + "/serverbin/daemon");
    if (access(Filters, X_OK) == 0) fs::create_directory_symlink(Filters, c + "/serverbin/filter");
    const std::string backend = c + "/serverbin/backend/vxfile";
    WriteFile(backend,
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct vxfile \"Unknown\" \"VENDALUX test file\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#vxfile:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >> \"$out\"\n");
    chmod(backend.c_str(), 0700);  // run as the server's own user
    WriteFile(c + "/cups-files.conf", "ServerRoot " + c + "\nServerBin " + c + "/serverbin\nRequestRoot " + c +
                                          "/spool\nCacheDir " + c + "/cache\nStateDir " + c + "/state\nTempDir " + c +
                                          "/tmp\nErrorLog " + c + "/log/error_log\nAccessLog " + c +
                                          "/log/access_log\nPageLog " + c + "/log/page_log\nFileDevice Yes\n");
  }

  // Starts cupsd on a free port and waits until its port takes
  // connections and `lpstat -r` says "scheduler is running" (lpstat exits
  // 0 also when no scheduler answers). *ended when cupsd ended by itself.
  std::string tryPort(bool* ended) {
    const int port = FreeLocalPort();
    if (port == 0) return "no free port on 127.0.0.1";
    WriteFile(dir_ + "/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                        "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    pid_ = fork();
    if (pid_ == 0) {
      const std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
      execl(Cupsd, Cupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return "cannot start cupsd";
    server_ = "127.0.0.1:" + std::to_string(port);
    setenv("CUPS_SERVER", server_.c_str(), 1);
    const std::string failure = WaitUntilReady(
        "cupsd on " + server_, pid_, dir_ + "/log/error_log",
        [&] {
          return PortAnswers(port) &&
                 RunCommand("LC_ALL=C lpstat -h " + server_ + " -r 2>&1").find("scheduler is running") != std::string::npos;
        },
        ServerStartTimeout, ended);
    if (*ended) pid_ = -1;
    return failure;
  }

  std::string dir_, server_;
  pid_t pid_ = -1;
};

}  // namespace vxtest
