// The rdbc and rdbdump programs, run as a content maker runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/core/RDb.h"
#include "tests/support/TempDir.h"
#include "tests/core/RDbTestData.h"

namespace {

// code stays -1 when the tool did not exit normally.
struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs a tool of the build with the arguments (already quoted).
ToolRun Tool(const TempDir& tmp, const std::string& tool, const std::string& args) {
  std::string outFile = tmp.At("stdout.txt"), errFile = tmp.At("stderr.txt");
  std::string cmd = std::string(DVK_TOOLS_DIR) + "/" + tool + " " + args + " >'" + outFile +
                    "' 2>'" + errFile + "'";
  ToolRun r;
  int status = std::system(cmd.c_str());
  // Output and errors go to fixed files in tmp, so each call overwrites the last capture;
  // WIFEXITED and WEXITSTATUS turn system()'s status into the exit code.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<u8> out = tmp.Read("stdout.txt"), err = tmp.Read("stderr.txt");
  r.out.assign(out.begin(), out.end());
  r.err.assign(err.begin(), err.end());
  return r;
}

std::string Q(const std::string& s) { return "'" + s + "'"; }

const char kSource[] =
    "[Camera]\n"
    "distance Near = 0.5\n"
    "string Title = Night\n"
    "name bhv = AI_Wind\n";

// With no -o the output lands next to the source, with ".bin" in place of ".txt" (cam.txt gives
// cam.bin). The lookup uses "camera" for "[Camera]". The revision is 1 by default, 5 with --rev 5
// and 0 with --no-rev.
TEST(Rdbc, CompilesASourceNextToItOrWhereAsked) {
  TempDir tmp;
  tmp.WriteText("cam.txt", kSource);
  ToolRun r = Tool(tmp, "rdbc", Q(tmp.At("cam.txt")));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty());
  std::vector<u8> img = tmp.Read("cam.bin");
  RDb db;
  ASSERT_TRUE(LoadRdb(db, img));
  EXPECT_EQ((db.Get<f32, 5>("Near", "Camera", 0)), 0.5f);
  EXPECT_STREQ(db.GetString("Title", "camera", nullptr), "Night");
  EXPECT_EQ(db.GetRevision(), 1);

  r = Tool(tmp, "rdbc", "--rev 5 -o " + Q(tmp.At("five.bin")) + " " + Q(tmp.At("cam.txt")));
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(LoadRdb(db, tmp.Read("five.bin")));
  EXPECT_EQ(db.GetRevision(), 5);

  r = Tool(tmp, "rdbc", "--no-rev -o " + Q(tmp.At("old.bin")) + " " + Q(tmp.At("cam.txt")));
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(LoadRdb(db, tmp.Read("old.bin")));
  EXPECT_EQ(db.GetRevision(), 0);
}

TEST(Rdbc, ReportsEveryBadLineAndWritesNothing) {
  TempDir tmp;
  tmp.WriteText("bad.txt",
                "[R]\n"
                "u8 tooBig = 300\n"
                "u8 fine = 3\n"
                "widget w = 1\n"
                "this is not a key\n");
  ToolRun r = Tool(tmp, "rdbc", "-o " + Q(tmp.At("bad.bin")) + " " + Q(tmp.At("bad.txt")));
  EXPECT_EQ(r.code, 1);
  const std::string file = tmp.At("bad.txt");
  EXPECT_NE(r.err.find(file + ":2: key 'tooBig'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(file + ":4: unknown type 'widget'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(file + ":5: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(":3:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("3 error(s)"), std::string::npos) << r.err;
  EXPECT_TRUE(tmp.Read("bad.bin").empty());
  EXPECT_TRUE(tmp.Read("bad.bin.tmp").empty());
}

// Exit code 2 marks usage errors: no arguments, an unknown option, or a non-numeric --rev. An
// input that cannot be opened gives 1 and its path in the message.
TEST(Rdbc, UsageErrors) {
  TempDir tmp;
  EXPECT_EQ(Tool(tmp, "rdbc", "").code, 2);
  EXPECT_EQ(Tool(tmp, "rdbc", "--bogus x.txt").code, 2);
  EXPECT_EQ(Tool(tmp, "rdbc", "--rev abc x.txt").code, 2);
  ToolRun r = Tool(tmp, "rdbc", Q(tmp.At("missing.txt")));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(tmp.At("missing.txt") + ": cannot open"), std::string::npos) << r.err;
}

// Without -s no names are known, so "Camera" never appears and keys are listed as "<type>
// #<hash>", while FILE_INFO and __rev still appear by name. With -s the source supplies names, and
// strings come out quoted. Both listings must compile to bytes equal to cam.bin.
TEST(Rdbdump, ListsByHashOrByTheSourcesNamesAndCompilesBack) {
  TempDir tmp;
  tmp.WriteText("cam.txt", kSource);
  ASSERT_EQ(Tool(tmp, "rdbc", Q(tmp.At("cam.txt"))).code, 0);

  ToolRun plain = Tool(tmp, "rdbdump", Q(tmp.At("cam.bin")));
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out.find("Camera"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("[FILE_INFO]\ns32 __rev = 1\n"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("distance #"), std::string::npos) << plain.out;

  ToolRun named = Tool(tmp, "rdbdump", "-s " + Q(tmp.At("cam.txt")) + " " + Q(tmp.At("cam.bin")));
  ASSERT_EQ(named.code, 0) << named.err;
  EXPECT_NE(named.out.find("[Camera]\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("distance Near = 0.5\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("string Title = \"Night\"\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("name bhv = AI_Wind\n"), std::string::npos) << named.out;

  for (const ToolRun* listing : {&plain, &named}) {
    tmp.WriteText("again.txt", listing->out);
    ASSERT_EQ(Tool(tmp, "rdbc", Q(tmp.At("again.txt"))).code, 0);
    EXPECT_EQ(tmp.Read("again.bin"), tmp.Read("cam.bin"));
  }
}

TEST(Rdbdump, BadFilesAreNamedAndFail) {
  TempDir tmp;
  // The first word declares 5 records, but only two more bytes follow, so loading fails; the path
  // is named on stderr and stdout stays empty.
  tmp.Write("bad.bin", {5, 0, 0, 0, 1, 2});
  ToolRun r = Tool(tmp, "rdbdump", Q(tmp.At("bad.bin")));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("bad.bin"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  r = Tool(tmp, "rdbdump", Q(tmp.At("none.bin")));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
}

TEST(RdbFixtures, TheBuildMadeTheDataRoot) {
  const char* stores[] = {"/database/DBDefs", "/database/Words", "/database/Gifts", "/LangSets",
                          "/languages/English", "/languages/French", "/params+"};
  // DataRootScope points the data root at the fixture tree, so each store loads through RDb::Load
  // by the path listed above and must carry revision 1.
  DataRootScope root(RdbFixtureRoot());
  for (const char* s : stores) {
    RDb db;
    EXPECT_TRUE(db.Load(s)) << s;
    EXPECT_EQ(db.GetRevision(), 1) << s;
  }
}

}  // namespace

// The same round trip with quoted key names: rdbdump -s writes them quoted again and leaves
// "Plain" bare, and recompiling its output gives the same bytes.
TEST(Rdbdump, QuotedKeyNamesRoundTripThroughTheTools) {
  TempDir tmp;
  tmp.WriteText("spline.txt",
                "[Spline_1]\n"
                "s32 \"Vtx Num\" = 3\n"
                "vec3 \"Vtx 0 Pos\" = 0 0 0\n"
                "speed \"FP speed\" = 250\n"
                "u8 Plain = 1\n");
  ToolRun r = Tool(tmp, "rdbc", Q(tmp.At("spline.txt")));
  ASSERT_EQ(r.code, 0) << r.err;
  RDb db;
  ASSERT_TRUE(LoadRdb(db, tmp.Read("spline.bin")));
  EXPECT_EQ((db.Get<s32, 13>("Vtx Num", "Spline_1", 0)), 3);
  EXPECT_EQ((db.Get<f32, 4>("FP speed", "Spline_1", 0)), 250.0f);

  ToolRun named = Tool(tmp, "rdbdump", "-s " + Q(tmp.At("spline.txt")) + " " + Q(tmp.At("spline.bin")));
  ASSERT_EQ(named.code, 0) << named.err;
  EXPECT_NE(named.out.find("s32 \"Vtx Num\" = 3\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("vec3 \"Vtx 0 Pos\" = 0 0 0\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("speed \"FP speed\" = 250\n"), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("u8 Plain = 1\n"), std::string::npos) << named.out;
  tmp.WriteText("again.txt", named.out);
  ASSERT_EQ(Tool(tmp, "rdbc", Q(tmp.At("again.txt"))).code, 0);
  EXPECT_EQ(tmp.Read("again.bin"), tmp.Read("spline.bin"));
}
