// A scratch directory with a customer table made record by record, and
// the command-line tools run in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/table/identity.h"
#include "platform/table/table.h"
#include "schema/customer_fields.h"
#include "tests/support/dbfread.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::exchangetest {

struct Customer {
  std::map<std::string, std::string> fields;  // stored bytes (CP437; dates YYYYMMDD)
  std::string memo;                           // CP437, CR LF line ends
  bool deleted = false;
};

struct ToolRun {
  int status;
  std::string out, err;
};

inline std::string Tool(const std::string& name) {
  return std::string(VX_BINARY_DIR) + "/tools/" + name.substr(name.find('-') + 1) + "/" + name;
}

class ExchangeTest : public testing::Test {
 protected:
  // Writes VENDALUX.DBF/.DBT (or another name) holding the customers.
  void makeTable(const std::vector<Customer>& customers, const std::string& name = "VENDALUX") {
    std::vector<FieldSpec> specs;
    for (const auto& f : customer::CustomerFieldDefs)
      specs.push_back({std::string(f.name).substr(0, MaxFieldNameLen), f.type, f.length, 0});
    CreateDbf(name, specs);
    appendTo(customers, name);
  }

  void appendTo(const std::vector<Customer>& customers, const std::string& name = "VENDALUX") {
    Record rec;
    Select(1);
    USE(name, rec);
    ASSERT_EQ(ErrorCode(), 0) << ErrorMessage();
    for (const Customer& c : customers) {
      rec.clear();
      for (const auto& [field, value] : c.fields) rec.setRaw(field, value);
      if (!c.memo.empty()) rec.setMemo("MEMO", WriteMemoText(c.memo));
      Append();
      if (c.deleted) DeleteRec();
    }
    CloseDatabases();
  }

  // Every record of the table: the fields' bytes and the memo's text.
  std::vector<Customer> readTable(const std::string& name = "VENDALUX") {
    std::vector<Customer> out;
    Record rec;
    Select(1);
    USE(name, rec);
    EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
    for (GoTop(); !dEOF(); SKIP()) {
      Customer c;
      for (const FieldInfo& f : rec.layout()->fields())
        if (f.type != 'M') c.fields[f.name] = rec.raw(f.name);
      if (uint32_t block = rec.memo("MEMO")) c.memo = ReadMemoText(block);
      c.deleted = rec.deleted();
      out.push_back(c);
    }
    CloseDatabases();
    return out;
  }

  // The identity of each record, in record order.
  std::vector<std::string> identities(const std::string& name = "VENDALUX") {
    std::vector<std::string> out;
    Record rec;
    Select(1);
    USE(name, rec);
    EXPECT_EQ(ErrorCode(), 0) << ErrorMessage();
    for (uint32_t n = 1; n <= RecCount(); ++n) out.push_back(RecordIdentity(n));
    CloseDatabases();
    return out;
  }

  // Runs a shell command in the scratch directory.
  ToolRun run(const std::string& command) {
    std::string cmd = command + " 2>stderr.txt";
    ToolRun r{-1, {}, {}};
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
      int st = pclose(p);
      r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    r.err = vxtest::ReadFile("stderr.txt");
    return r;
  }

  ToolRun contacts(const std::string& args) { return run(Tool("vendalux-contacts") + " " + args); }

  bool havePython(const std::string& module) {
    return std::system((vxtest::Python() + " -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
  }

  // Runs a Python program given as text; its standard output.
  ToolRun python(const std::string& program) {
    vxtest::WriteFile("check.py", program);
    return run(vxtest::Python() + " check.py");
  }

  vxtest::ScratchDir dir_{"vx-exchange"};
};

}  // namespace vx::exchangetest
