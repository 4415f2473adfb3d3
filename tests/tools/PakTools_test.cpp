/*
 * Runs the pakc packer and the pakls lister as child processes, then mounts the packed archive
 * through PakDAT and reads entries back with RFileMEM to check what the engine sees. Tool captures
 * a tool's exit code and its merged output. Slurp reads one whole entry. Each mount happens inside
 * a DataRootScope, and UnmountAll is called before the scope ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/PakDAT.h"
#include "engine/core/RFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/DataRootScope.h"

namespace {

// code is the tool's exit status, or -1 when popen fails or the tool did not exit normally.
struct ToolRun {
  int code;
  std::string out;
};

// Appending 2>&1 folds stderr into out, so error messages can be searched. Output is read in
// 4096-byte chunks until EOF before pclose gives the status.
ToolRun Tool(const std::string& args) {
  std::string cmd = std::string(DVK_TOOLS_DIR) + "/" + args + " 2>&1";
  ToolRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A failed Open returns "<missing>", so a mismatch shows up as a readable string in the test
// output. Otherwise the buffer is sized to Length() and filled in one read.
std::string Slurp(const char* name) {
  RFileMEM f;
  if (f.Open(name, RFILE_READ) != 0) return "<missing>";
  std::string s(f.Length(), 0);
  f.TryRead(&s[0], u32(s.size()));
  f.Close();
  return s;
}

}  // namespace

TEST(PakTools, PackListAndMount) {
  TempDir tmp;
  tmp.MakeDir("src");
  tmp.MakeDir("src/Database");
  tmp.MakeDir("src/.git");
  std::string text;
  // 400 lines drawn from ten distinct rows give pakc compressible text; the verbose log is
  // expected to show zlib for this entry and plain for the two-byte one.
  for (int i = 0; i < 400; ++i) text += "row " + std::to_string(i % 10) + " of the table\n";
  tmp.WriteText("src/Database/DBDefs.bin", text);
  tmp.WriteText("src/params+.bin", "xy");
  // Only two entries are expected, so the file under .git must not be packed.
  tmp.WriteText("src/.git/skip", "hidden");

  ToolRun pack = Tool("pakc -v " + tmp.At("src") + " " + tmp.At("Game.pak"));
  ASSERT_EQ(pack.code, 0) << pack.out;
  EXPECT_NE(pack.out.find("zlib  /Database/DBDefs.bin"), std::string::npos) << pack.out;
  EXPECT_NE(pack.out.find("plain /params+.bin"), std::string::npos) << pack.out;
  EXPECT_NE(pack.out.find("2 entries"), std::string::npos);

  ToolRun list = Tool("pakls -x " + tmp.At("Game.pak") + " " + tmp.At("src"));
  EXPECT_EQ(list.code, 0) << list.out;
  EXPECT_NE(list.out.find("/Database/DBDefs.bin"), std::string::npos) << list.out;
  // The listing is expected to print the entry's size just before its path.
  EXPECT_NE(list.out.find(std::to_string(text.size()) + " /Database"), std::string::npos) << list.out;

  // What the game sees: the entries under their names, whatever the case.
  {
    DataRootScope dataRoot(tmp.path);
    ASSERT_NE(PakDAT::Mount("Game"), nullptr);
    // The lowercase name with a backslash still finds /Database/DBDefs.bin.
    EXPECT_EQ(Slurp("/database\\dbdefs.bin"), text);
    EXPECT_EQ(Slurp("/params+.bin"), "xy");
    PakDAT::UnmountAll();
  }

  // Plain packing.
  ASSERT_EQ(Tool("pakc -0 -v " + tmp.At("src") + " " + tmp.At("Plain.pak")).code, 0);
  ToolRun plain = Tool("pakls " + tmp.At("Plain.pak"));
  EXPECT_EQ(plain.out.find("zlib"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find(" ?"), std::string::npos) << plain.out;
}

TEST(PakTools, ErrorsGiveExitCodes) {
  TempDir tmp;
  tmp.MakeDir("src");
  tmp.WriteText("src/a", "a");
  tmp.WriteText("bad.pak", "XXXXnot an archive");
  // Exit 2 is expected for bad command lines, and 1 for a missing source, an unwritable output or
  // a bad archive.
  EXPECT_EQ(Tool("pakc").code, 2);
  EXPECT_EQ(Tool("pakc -q a b").code, 2);
  EXPECT_EQ(Tool("pakc " + tmp.At("missing") + " " + tmp.At("o.pak")).code, 1);
  EXPECT_EQ(Tool("pakc " + tmp.At("src") + " " + tmp.At("no/such/dir/o.pak")).code, 1);
  ToolRun bad = Tool("pakls " + tmp.At("bad.pak"));
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("incompatible DAT"), std::string::npos) << bad.out;
  EXPECT_EQ(Tool("pakls " + tmp.At("missing.pak")).code, 1);
  EXPECT_EQ(Tool("pakls").code, 2);
}

// Engine messages that end in a newline and those that do not both give one
// line each: no blank line follows either.
TEST(PakTools, EngineMessagesPrintOneLineEach) {
  TempDir tmp;
  // One compressed entry whose stream does not inflate: its message ends in a
  // newline of its own.
  const u8 archive[] = {0x33, 0x30, 0x4B, 0x50, 0, 0, 0, 0, 1, 0, 0, 0,
                        0x44, 0x33, 0x22, 0x11, 24, 0, 0, 0, 8, 0, 0, 1,
                        0x78, 0x9C, 0xFF, 0xFF, 10, 0, 0, 0};
  tmp.WriteText("broken.pak", std::string(reinterpret_cast<const char*>(archive), sizeof archive));
  tmp.WriteText("bad.pak", "XXXXnot an archive");
  ToolRun broken = Tool("pakls -x " + tmp.At("broken.pak"));
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.out.find("does not inflate"), std::string::npos) << broken.out;
  // No doubled newline: a message that already ends in one gets no extra.
  EXPECT_EQ(broken.out.find("\n\n"), std::string::npos) << broken.out;
  ToolRun bad = Tool("pakls " + tmp.At("bad.pak"));
  EXPECT_NE(bad.out.find("incompatible DAT\n"), std::string::npos) << bad.out;
  EXPECT_EQ(bad.out.find("\n\n"), std::string::npos) << bad.out;
}

TEST(PakTools, BuildFixtureMounts) {
  DataRootScope dataRoot(DataRootScope::Fixture("pak"));
  ASSERT_NE(PakDAT::Mount("Game"), nullptr);
  // Exists and Slurp both find the fixture's entries under differently cased paths.
  EXPECT_TRUE(RFile::Exists("/levels/intro/LEVEL.txt"));
  EXPECT_EQ(Slurp("/Levels/Intro/level.txt"), "intro level\n");
  EXPECT_EQ(Slurp("/fonts/small.bin").size(), 64u);
  PakDAT::UnmountAll();
}
