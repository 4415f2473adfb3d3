// The outside programs of the host's tools, with stand-in programs that the
// tests write as small shell scripts: the captured lines, exit codes, the
// version-control status codes and a program that cannot be started.
#include "host/ExternalTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// A stand-in program: a script at tmp/name printing body's output.
std::string StandIn(const TempDir& tmp, const std::string& name, const std::string& body) {
  // The interpreter line lets the script be executed directly once chmod marks it executable for
  // everyone; writing again under the same name replaces the earlier script.
  tmp.WriteText(name, "#!/bin/sh\n" + body);
  ::chmod(tmp.At(name).c_str(), 0755);
  // The full path is what the tests pass as the program to run or as the svn client's path.
  return tmp.At(name);
}

// Sets the svn client's path for one scope and puts the previous path back on destruction, so each
// loop case below runs its own script and later tests see the old client.
class SvnPathScope {
 public:
  explicit SvnPathScope(const std::string& path) : saved_(GetSvnPath()) { SetSvnPath(path.c_str()); }
  ~SvnPathScope() { SetSvnPath(saved_.c_str()); }

 private:
  // Kept as a std::string copy, so the restore does not depend on what GetSvnPath's pointer shows
  // once SetSvnPath has changed it.
  std::string saved_;
};

// A "\r" before a line feed is dropped with it, a last line without a line feed still counts, a
// lone "\r" after the last line feed yields no line, and leading empty lines stay as empty
// strings.
TEST(ExternalTools, SplitLinesCutsAtLineFeedsWithTheirCarriageReturns) {
  struct Case {
    const char* text;
    ToolLines lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\n\r", {"one"}},
      {"", {}},
      {"\n\nx", {"", "", "x"}},
      {"alone", {"alone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ToolLines lines;
    SplitLines(c.text, lines);
    EXPECT_EQ(lines, c.lines);
  }
  ToolLines none;
  // A null text is accepted and leaves the list empty.
  SplitLines(nullptr, none);
  EXPECT_TRUE(none.empty());
}

// Only the line naming the file counts, matched without case and also by a whole path; the first
// column gives M 1, A 2, C 3, ? 7, ! 0, while K or O in the sixth column win with 5 and 6, and a
// short line or no line gives 0.
TEST(ExternalTools, SvnStatusCodeReadsTheNamedFilesOwnLine) {
  struct Case {
    const char* name;
    ToolLines lines;
    s32 code;
  };
  const Case cases[] = {
      {"languages.ini", {"M      data/Languages.ini"}, 1},
      {"data/Languages.ini", {"M      data/Languages.ini"}, 1},  // a path names its file
      {"a.bin", {"M    K a.bin"}, 5},                            // the sixth column first
      {"a.bin", {"A    O a.bin"}, 6},
      {"a.bin", {"A      a.bin"}, 2},
      {"a.bin", {"C      a.bin"}, 3},
      {"a.bin", {"?      a.bin"}, 7},
      {"a.bin", {"!      a.bin"}, 0},
      {"a.bin", {"M      other.bin", "?      a.bin"}, 7},
      {"a.bin", {"short"}, 0},
      {"a.bin", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SvnStatusCode(c.name, c.lines), c.code);
  }
}

// The script's output is parsed for the file's status; a '*' in the out-of-date column sets
// SvnIsOutOfDate, and a non-zero exit gives -1 with the client's error text and its exit code
// logged as errors.
TEST(ExternalTools, StandInClientsGiveTheFilesStatusOrAFailure) {
  TempDir tmp;
  struct Case {
    const char* what;
    std::string body;
    s32 status;
    bool outOfDate;
  };
  const Case cases[] = {
      {"modified", "echo 'M      /x/English.bin'\n", 1, false},
      {"lock before modified", "echo 'M    K  /x/English.bin'\n", 5, false},
      {"not versioned", "echo '?      /x/English.bin'\n", 7, false},
      {"out of date", "echo 'M       *        5   /x/English.bin'\n", 1, true},
      {"exit 3", "echo 'svn: E155007: not a working copy' >&2\nexit 3\n", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rewrites the script named svn before pointing the client at it.
    SvnPathScope svn(StandIn(tmp, "svn", c.body));
    // A fresh recorder for each case, so the checks below see only this case's records.
    LogRecorder log;
    EXPECT_EQ(SvnStatus("/x/English.bin"), c.status);
    EXPECT_EQ(SvnIsOutOfDate("/x/English.bin"), c.outOfDate);
    if (c.status < 0) {
      EXPECT_TRUE(log.Contains("E155007", 'E'));
      EXPECT_TRUE(log.Contains("exit code 3", 'E'));
    }
  }
  // A client that is not there at all.
  SvnPathScope missing(tmp.At("no-such-svn"));
  LogRecorder log;
  EXPECT_EQ(SvnStatus("/x/English.bin"), -1);
  EXPECT_FALSE(SvnIsOutOfDate("/x/English.bin"));
  EXPECT_TRUE(log.Contains("no-such-svn", 'E'));
}

// The output is well past a pipe's buffer, so RunCaptured has to keep reading both streams while
// the child runs; otherwise the child would block on a full pipe and the test would hang.
TEST(ExternalTools, RunCapturedTakesOutputLargerThanAPipeAndTheExitCode) {
  TempDir tmp;
  // 200 KB on the standard output and some on the error stream, interleaved.
  const std::string program = StandIn(tmp, "talk",
                                      "i=0\nwhile [ $i -lt 4000 ]; do\n"
                                      "  echo \"line $i of fifty bytes .........................\"\n"
                                      "  if [ $((i % 1000)) -eq 0 ]; then echo \"err $i\" >&2; fi\n"
                                      "  i=$((i + 1))\ndone\nexit 4\n");
  ToolLines out, err;
  // The script's own exit code, 4, comes back as the result.
  EXPECT_EQ(RunCaptured({program}, &out, &err), 4);
  ASSERT_EQ(out.size(), 4000u);
  EXPECT_EQ(out[3999], "line 3999 of fifty bytes .........................");
  // The error stream is captured apart from the output: one line for each i divisible by 1000,
  // four lines in all.
  EXPECT_EQ(err, (ToolLines{"err 0", "err 1000", "err 2000", "err 3000"}));
  // Words reach the program as they are: no shell reads them.
  const std::string echo = StandIn(tmp, "args", "for a in \"$@\"; do echo \"[$a]\"; done\n");
  out.clear();
  // Each word reaches the program as one argument, spaces, "$(...)", '*' and ';' included; a null
  // error list is accepted.
  EXPECT_EQ(RunCaptured({echo, "a b", "$(reboot)", "*;"}, &out, nullptr), 0);
  EXPECT_EQ(out, (ToolLines{"[a b]", "[$(reboot)]", "[*;]"}));
  // Not started: -1 and the reason.
  err.clear();
  // A program that cannot be started gives -1 and one error line that names its path.
  EXPECT_EQ(RunCaptured({tmp.At("missing")}, nullptr, &err), -1);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_NE(err[0].find("missing"), std::string::npos);
  LogRecorder log;
  EXPECT_EQ(RunProcess({tmp.At("missing")}), -1);
  EXPECT_EQ(StartProcess({tmp.At("missing")}), -1);
  // RunProcess returns the program's exit code, and StartProcess gives 0 for a bare name such as
  // true.
  EXPECT_EQ(RunProcess({StandIn(tmp, "three", "exit 3\n")}), 3);
  EXPECT_EQ(StartProcess({"true"}), 0);
}

// Values go out low byte first, each Write returns its byte count, and the file appears only when
// Close succeeds.
TEST(ExternalTools, BinaryWriterWritesLittleEndianWholeAndCompressesThroughTheSetProgram) {
  TempDir tmp;
  const std::string path = tmp.At("data.raw");
  BinaryWriter writer;
  ASSERT_TRUE(writer.Open(path.c_str()));
  EXPECT_EQ(writer.Write16(0x1234), 2u);
  EXPECT_EQ(writer.Write8(0xAB), 1u);
  EXPECT_EQ(writer.Write32(0x01020304), 4u);
  EXPECT_FALSE(tmp.Exists("data.raw"));  // nothing in place before Close
  ASSERT_TRUE(writer.Close());
  // 0x1234 becomes 34 12 and 0x01020304 becomes 04 03 02 01, in the order they were written.
  EXPECT_EQ(tmp.Read("data.raw"), (std::vector<u8>{0x34, 0x12, 0xAB, 0x04, 0x03, 0x02, 0x01}));

  LogRecorder log;
  ASSERT_TRUE(writer.Open(path.c_str()));
  writer.Write8(1);
  // Without a compressor path Compress gives null and logs an error.
  EXPECT_EQ(writer.Compress(nullptr), nullptr);
  EXPECT_TRUE(log.Contains("no compressor given", 'E'));
  // A stand-in compressor: "-b -l 2 -O <out> <in>" copies in to out, reversed.
  const std::string packer = StandIn(tmp, "packer", "[ \"$1 $2 $3 $4\" = \"-b -l 2 -O\" ] || exit 9\nrev \"$6\" > \"$5\"\n");
  tmp.WriteText("text.txt", "");
  ASSERT_TRUE(writer.Open(tmp.At("text.txt").c_str()));
  for (char c : std::string("abc\n")) writer.Write8(static_cast<u8>(c));
  // Compress runs the given program on the written bytes and returns its output, whose length
  // GetSize then reports: 4 bytes here.
  const u8* packed = writer.Compress(packer.c_str());
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed), writer.GetSize()), "cba\n");
}

}  // namespace
