// The data tools run against a full disk, as a content maker would meet one:
// each exits 1, says on stderr which file and why, keeps the previous output
// and leaves nothing else behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/support/FullDisk.h"

namespace {

constexpr u64 kDiskBytes = 64 * 1024;
const char kOld[] = "the previous contents\n";

std::string Q(const std::string& s) { return "'" + s + "'"; }

struct ToolCase {
  const char* name;
  std::vector<const char*> outputs;  // files of the full folder the tool replaces
  // Makes the inputs in scratch (before the disk is full) when full is empty;
  // returns the command line that writes into full.
  std::string (*prepare)(const std::string& full, const std::string& scratch);
};

std::string Scenec(const std::string& full, const std::string& scratch) {
  std::string text = "version 14\n";
  for (int i = 0; i < 6000; ++i) text += "node name node" + std::to_string(i) + "\n";
  if (full.empty()) WriteText(scratch + "/big.txt", text);
  return "scenec -o " + Q(full + "/level.r") + " " + Q(scratch + "/big.txt");
}

std::string Fontc(const std::string& full, const std::string&) {
  return "fontc -s 40 -w 1024 -o " + Q(full) + " /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf f_Big";
}

std::string Rdbc(const std::string& full, const std::string& scratch) {
  std::string text = "[Big]\n";
  for (int i = 0; i < 3000; ++i) text += "string Key" + std::to_string(i) + " = " + std::string(60, 'a' + i % 26) + "\n";
  if (full.empty()) WriteText(scratch + "/big.txt", text);
  return "rdbc -o " + Q(full + "/big.bin") + " " + Q(scratch + "/big.txt");
}

std::string Pakc(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    ::mkdir((scratch + "/src").c_str(), 0777);
    std::string noise(200 * 1024, 0);
    unsigned seed = 9;
    for (char& c : noise) {
      seed = seed * 1664525u + 1013904223u;
      c = (char)(seed >> 24);
    }
    WriteText(scratch + "/src/noise.bin", noise);
  }
  return "pakc " + Q(scratch + "/src") + " " + Q(full + "/Game.pak");
}

const ToolCase kTools[] = {
    {"scenec", {"level.r"}, Scenec},
    {"fontc", {"f_Big.fnt", "f_Big.tga"}, Fontc},
    {"rdbc", {"big.bin"}, Rdbc},
    {"pakc", {"Game.pak"}, Pakc},
};

std::string CheckTool(const ToolCase& c, FullDiskKind kind, const std::string& full, const std::string& scratch) {
  std::string listing;
  for (const char* o : c.outputs) {
    if (!WriteText(full + "/" + o, kOld)) return "cannot write the previous file";
    listing += (listing.empty() ? "" : " ") + std::string(o);
  }
  const std::string errFile = scratch + "/stderr.txt";
  const std::string cmd = std::string(DVK_TOOLS_DIR) + "/" + c.prepare(full, scratch) + " >/dev/null 2>" + Q(errFile);
  const int status = std::system(cmd.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string err = ReadAll(errFile);
  std::string out;
  if (code != 1) out += "exit code " + std::to_string(code) + "; ";
  for (const char* o : c.outputs)
    if (ReadAll(full + "/" + o) != kOld) out += std::string(o) + " changed; ";
  if (FolderListing(full) != listing) out += "left in the folder: " + FolderListing(full) + "; ";
  bool named = false;
  for (const char* o : c.outputs) named = named || err.find(full + "/" + o + ": ") != std::string::npos;
  if (!named) out += "stderr names no output; ";
  if (err.find(FullDiskReason(kind)) == std::string::npos) out += "stderr gives no reason; ";
  if (err.empty() || err.find('\n') + 1 != err.size()) out += "not one line; ";
  return out.empty() ? out : out + "stderr: '" + err + "'";
}

class ToolsFullDisk : public ::testing::TestWithParam<FullDiskKind> {};

}  // namespace

TEST_P(ToolsFullDisk, FailWithTheFileAndReasonAndKeepThePreviousOutput) {
  for (const ToolCase& c : kTools) {
    const FullDiskRun run = RunOnFullDisk(GetParam(), kDiskBytes, [&](const std::string& full, const std::string& scratch) {
      return CheckTool(c, GetParam(), full, scratch);
    }, [&](const std::string& scratch) { c.prepare("", scratch); });
    if (!run.available) GTEST_SKIP() << FullDiskName(GetParam()) << " is not available here: " << run.failure;
    EXPECT_EQ(run.failure, "") << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolsFullDisk, ::testing::Values(FULL_DISK_FSIZE, FULL_DISK_TMPFS),
                         [](const ::testing::TestParamInfo<FullDiskKind>& i) {
                           return std::string(FullDiskName(i.param));
                         });
