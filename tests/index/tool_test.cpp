// vendalux-index and the application-style keys it builds with.
#include <sys/wait.h>

#include <cstdio>

#include "index_fixture.h"
#include "platform/core/files.h"
#include "platform/entry/dates.h"
#include "schema/customer_keys.h"

namespace vxtest {
namespace {

class ToolTest : public IndexTest {
 protected:
  // Runs the tool in the test's directory: exit status and standard output.
  std::pair<int, std::string> Tool(const std::string& args, const std::string& env = "") {
    std::string cmd = env + std::string(VX_BINARY_DIR) + "/tools/index/vendalux-index " + args + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
};

// 15 June 1950 in every national format: the tool keys it as the program
// does under the same COUNTRY and VENDALUX_CENTURY, and accepts the file
// the program's key maker builds.
TEST_F(ToolTest, DateKeysFollowTheCountryAsInTheProgram) {
  struct {
    int country;
    bool century;
    const char* yearFirst;  // DATE.IND
    const char* shown;      // NADATE.IND
  } cases[] = {
      {1, false, "50.06.15", "06/15/50"},     {44, false, "50.06.15", "15/06/50"},
      {49, false, "50.06.15", "15.06.50"},    {81, false, "50/06/15", "50/06/15"},
      {1, true, "1950.06.15", "06/15/1950"}, {49, true, "1950.06.15", "15.06.1950"},
      {81, true, "1950/06/15", "1950/06/15"},
  };
  vx::CreateDbf("CUST", {{"NAME", 'C', 20, 0}, {"NEXTCONTAC", 'D', 8, 0}});
  vx::USE("CUST", rec);
  vx::ClearRecord();
  rec.setRaw("NEXTCONTAC", "19500615");
  vx::Append();
  vx::USE("");  // the table is locked while open
  for (const auto& c : cases) {
    const std::string env = "COUNTRY=" + std::to_string(c.country) + " VENDALUX_CENTURY=" + (c.century ? "ON" : "OFF") + " ";
    SCOPED_TRACE(env);
    for (const char* file : {"DATE.IND", "NADATE.IND"}) {
      const std::string key = (file == std::string("DATE.IND") ? c.yearFirst : c.shown);
      std::string expected = key + std::string(13 - key.size(), ' ') + "     1";
      auto [rc, out] = Tool("build CUST NEXTCONTAC " + std::string(file), env);
      ASSERT_EQ(rc, 0) << out;
      std::tie(rc, out) = Tool("dump " + std::string(file), env);
      EXPECT_NE(out.find("[" + expected + "]"), std::string::npos) << out;

      // The program's own file, made in this process under the same setting.
      vx::SetCountry(c.country);
      vx::SetCentury(c.century);
      vx::USE("CUST", rec);
      vx::MakeIndex(file, file == std::string("DATE.IND") ? vx::KeyMaker(vx::customer::KeyNextContact)
                                                          : vx::KeyMaker(vx::customer::KeyNextContactText));
      ASSERT_EQ(vx::ErrorCode(), 0) << vx::ErrorMessage();
      vx::USE("");
      std::tie(rc, out) = Tool("check " + std::string(file) + " CUST NEXTCONTAC", env);
      EXPECT_EQ(rc, 0) << out;
    }
  }
  vx::SetCountry(1);
  vx::SetCentury(false);
}

TEST_F(ToolTest, BuildCheckAndDump) {
  MakeNames({"smith", "Adams", "smith"});
  vx::USE("");
  auto [rc, out] = Tool("build names.dbf NAME T.IND");
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "T.IND: 3 entries\n");
  std::tie(rc, out) = Tool("check T.IND NAMES name");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "T.IND: no findings\n");
  std::tie(rc, out) = Tool("dump T");
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("Signature 1T  FirstRec 2  LastRec 3  KeyLen 19  EntryCount 3  Size 160"), std::string::npos)
      << out;
  EXPECT_NE(out.find("[ADAMS             2]"), std::string::npos) << out;

  // A key changed behind the tool's back, and a table that grew.
  std::string b = ReadFile("T.IND");
  b[40 + 21] = 'X';
  WriteFile("T.IND", b);
  std::tie(rc, out) = Tool("check T.IND NAMES NAME");
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("but the record's key is"), std::string::npos) << out;

  std::tie(rc, out) = Tool("build NAMES NAME S.IND SOUNDEX DESCENDING");
  EXPECT_EQ(rc, 0) << out;
  std::tie(rc, out) = Tool("check S.IND NAMES NAME soundex");
  EXPECT_EQ(rc, 0) << out;

  EXPECT_EQ(Tool("build NAMES NOSUCH X.IND").first, 2);
  EXPECT_EQ(Tool("build MISSING NAME X.IND").first, 2);
  EXPECT_EQ(Tool("frobnicate").first, 2);
  EXPECT_EQ(Tool("check T.IND NAMES NAME BOGUS").first, 2);
}

// Keys number records in six digits: a table of a million records is
// refused before anything is written, and the index it has stays.
TEST_F(ToolTest, BuildOverTooManyRecordsTouchesNothing) {
  vx::CreateDbf("BIG", {{"C", 'C', 1, 0}});
  vx::Record big;
  vx::USE("BIG", big);
  vx::ClearRecord();
  big.setText("C", "A");
  vx::Append();
  vx::USE("");
  ASSERT_EQ(Tool("build BIG C BIG.IND").first, 0);
  const std::string index = ReadFile("BIG.IND");
  std::string dbf = ReadFile("BIG.DBF");
  dbf.pop_back();  // the end mark
  const uint32_t count = vx::customer::MaxIndexedRecords + 1;
  dbf += std::string(size_t(count - 1) * 2, ' ') + "\x1A";
  for (int i = 0; i < 4; ++i) dbf[size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
  WriteFile("BIG.DBF", dbf);
  auto [rc, out] = Tool("build BIG C BIG.IND");
  EXPECT_EQ(rc, vx::Err::InvalidSize);
  EXPECT_NE(out.find("1000000 records"), std::string::npos) << out;
  EXPECT_EQ(ReadFile("BIG.IND"), index);
  EXPECT_FALSE(vx::FileExists("BIG.IN$"));
}

}  // namespace
}  // namespace vxtest
