// vendalux-index and the application-style keys it builds with.
#include <sys/wait.h>

#include <cstdio>

#include "index_fixture.h"
#include "platform/entry/dates.h"
#include "tools/index/field_key.h"

namespace vxtest {
namespace {

class ToolTest : public IndexTest {
 protected:
  // Runs the tool in the test's directory: exit status and standard output.
  std::pair<int, std::string> Tool(const std::string& args) {
    std::string cmd = std::string(VX_BINARY_DIR) + "/tools/index/vendalux-index " + args + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }
};

TEST_F(ToolTest, KeysAreTheApplicationsKeys) {
  EXPECT_EQ(vx::FieldKey("smith, john and sons", 42), "SMITH, JOHN A    42");
  EXPECT_EQ(vx::FieldKey("LEE", 999999), "LEE          999999");
  struct {
    int country;
    bool century;
    const char* display;
    const char* key;
  } dates[] = {
      {1, false, "12/25/91", "91.12.25"},  {1, false, "  /  /  ", "  .  .  "},
      {44, false, "25/12/91", "91.12.25"}, {49, false, "25.12.91", "91.12.25"},
      {81, false, "91/12/25", "91/12/25"}, {1, true, "12/25/1991", "1991.12.25"},
  };
  for (const auto& d : dates) {
    vx::SetCountry(d.country);
    vx::SetCentury(d.century);
    EXPECT_EQ(vx::YearFirst(d.display), d.key) << d.country << " " << d.display;
  }
  vx::SetCountry(1);
  vx::SetCentury(false);
  vx::CreateDbf("DATES", {{"NAME", 'C', 20, 0}, {"NEXT", 'D', 8, 0}});
  vx::USE("DATES", rec);
  vx::ClearRecord();
  rec.setDate("NEXT", "12/30/91");
  vx::Append();
  EXPECT_EQ(vx::FieldKeyMaker("next")(), "91.12.30          1");
  EXPECT_FALSE(vx::FieldKeyMaker("NOSUCH"));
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

}  // namespace
}  // namespace vxtest
