// The data tools run against a full disk, as a content maker would meet one:
// each exits 1, says on stderr which file and why, keeps the previous output
// and leaves nothing else behind. Three disks: a file-size limit with the
// signal ignored by the test, a plain `ulimit -f` (the tool must ignore the
// signal itself, or die of it), and a full tmpfs (where the machine allows
// mounting one). The listing tools, whose output is the standard output, say
// that it cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/support/FullDisk.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/SoundWriter.h"

namespace {

// The size passed to RunOnFullDisk; the inputs below are sized so that outputs pass it, for
// example 6000 nodes or 200 KiB of noise.
constexpr u64 kDiskBytes = 64 * 1024;
// Written into every output file before the run; a refused write must leave exactly this text
// behind.
const char kOld[] = "the previous contents\n";

std::string Q(const std::string& s) { return "'" + s + "'"; }

// prepare is called twice per tool. It is called once with an empty full from the setup callback,
// and there it makes the inputs. It is called once more from CheckTool with the real folder, and
// there it only builds the command. So it must touch the disk only when full is empty.
struct ToolCase {
  const char* name;
  std::vector<const char*> outputs;  // files of the full folder the tool replaces
  // Makes the inputs in scratch (before the disk is full) when full is empty;
  // returns the command line that writes into full.
  std::string (*prepare)(const std::string& full, const std::string& scratch);
  // The output is the standard output, sent to the first file.
  bool listing = false;
};

// n bytes from a linear congruential step on a 32-bit unsigned state that wraps, each byte being
// the state's top 8 bits. A given seed always yields the same bytes, with little for a compressor
// to exploit.
std::string Noise(size_t n, unsigned seed) {
  std::string bytes(n, 0);
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string Scenec(const std::string& full, const std::string& scratch) {
  std::string text = "version 14\n";
  // 6000 lines of 16 to 19 bytes put the source above 90 KB.
  for (int i = 0; i < 6000; ++i) text += "node name node" + std::to_string(i) + "\n";
  if (full.empty()) WriteText(scratch + "/big.txt", text);
  return "scenec -o " + Q(full + "/level.r") + " " + Q(scratch + "/big.txt");
}

// Needs no inputs in scratch: it reads a system font by path, and its base name f_Big yields both
// files kTools lists.
std::string Fontc(const std::string& full, const std::string&) {
  return "fontc -s 40 -w 1024 -o " + Q(full) + " /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf f_Big";
}

// Shared by rdbc and rdbdump: 3000 keys, each with a run of 60 of one letter cycling through a to
// z, about 235 KB in all.
std::string RdbSource() {
  std::string text = "[Big]\n";
  for (int i = 0; i < 3000; ++i) text += "string Key" + std::to_string(i) + " = " + std::string(60, 'a' + i % 26) + "\n";
  return text;
}

std::string Rdbc(const std::string& full, const std::string& scratch) {
  if (full.empty()) WriteText(scratch + "/big.txt", RdbSource());
  return "rdbc -o " + Q(full + "/big.bin") + " " + Q(scratch + "/big.txt");
}

std::string Pakc(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    ::mkdir((scratch + "/src").c_str(), 0777);
    WriteText(scratch + "/src/noise.bin", Noise(200 * 1024, 9));
  }
  // The source folder stays in scratch; only Game.pak is written into the full folder.
  return "pakc " + Q(scratch + "/src") + " " + Q(full + "/Game.pak");
}

// A 16-bit mono WAV of 40000 samples: 80 KB of sample.
void WriteBigWav(const std::string& path) {
  // 40000 samples of 2 bytes give 80000 bytes, and (i * 37) % 30000 - 15000 stays within -15000 to
  // 14999, inside s16.
  std::vector<s16> samples(40000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<s16>((i * 37) % 30000) - 15000;
  const std::vector<u8> wav = BuildWav(22050, 1, 16, samples);
  WriteText(path, std::string(wav.begin(), wav.end()));
}

std::string Sfxc(const std::string& full, const std::string& scratch) {
  if (full.empty()) WriteBigWav(scratch + "/big.wav");
  return "sfxc " + Q(scratch + "/big.wav") + " " + Q(full + "/sound.sfx");
}

// A module and its sample "1.sfx", both in the output's folder.
std::string Musc(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    WriteBigWav(scratch + "/big.wav");
    WriteText(scratch + "/song.txt", "channels 1\nsample 1 big.wav\npattern p 1\n  row 0 | 0 C-4 s1\norders p\n");
  }
  return "musc -o " + Q(full + "/song.mus") + " " + Q(scratch + "/song.txt");
}

// 6000 words with their phones: both files pass 64 KB.
std::string Speechc(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    std::string words;
    for (int i = 0; i < 6000; ++i) {
      std::string name = "W";
      // Four base-26 letters of i, lowest first, make 6000 distinct names: i = 27 gives W, then B,
      // B, A, A, that is WBBAA.
      for (int n = i, d = 0; d < 4; ++d, n /= 26) name += static_cast<char>('A' + n % 26);
      words += name + " W ER D\n";
    }
    WriteText(scratch + "/words.txt", words);
  }
  return "speechc -o " + Q(full) + " English " + Q(scratch + "/words.txt");
}

// A floor of 60 x 60 squares as OBJ geometry.
std::string Partc(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    const int n = 60;
    std::string obj;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x)
        obj += "v " + std::to_string(x * 100) + " " + std::to_string((x * z) % 7) + " " + std::to_string(z * 100) + "\n";
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // OBJ indices start at 1, hence the +1. a is the corner at (x, z), b its right neighbour,
        // c the one a row further and d the diagonal, giving two triangles per square: 3721
        // vertices and 7200 faces.
        const int a = z * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
        obj += "f " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(b) + "\n";
        obj += "f " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + "\n";
      }
    WriteText(scratch + "/grid.obj", obj);
  }
  return "partc -o " + Q(full + "/level.b") + " " + Q(scratch + "/grid.obj");
}

std::string Terrainc(const std::string& full, const std::string&) {
  return "terrainc -o " + Q(full + "/ground.rt") + " --grid 120 120 100";
}

std::string Ranc(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    std::string text = "track pos 0\n";
    for (int i = 0; i < 15000; ++i) text += std::to_string(i) + " " + std::to_string(i % 100) + " 2 3\n";
    WriteText(scratch + "/anim.txt", text);
  }
  return "ranc -o " + Q(full + "/anim.ran") + " " + Q(scratch + "/anim.txt");
}

// A 200 x 200 24-bit BMP, rows bottom first.
std::string Imagefixtures(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    // Each row is 600 bytes, a multiple of 4, so rows need no padding, and data is 120000 bytes.
    const u32 w = 200, h = 200, data = w * 3 * h;
    std::string bmp = "BM";
    auto put = [&bmp](u32 v, int bytes) {
      for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(v >> (8 * i));
    };
    // A 14-byte file header and a 40-byte info header put the pixels at offset 54, and the file
    // size field is 54 plus data.
    put(54 + data, 4), put(0, 4), put(54, 4);
    put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(24, 2), put(0, 4), put(data, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    bmp += Noise(data, 3);
    WriteText(scratch + "/pic.bmp", bmp);
  }
  return "imagefixtures topdown-bmp " + Q(scratch + "/pic.bmp") + " " + Q(full + "/pic.bmp");
}

// 1500 entries to list.
std::string Pakls(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    ::mkdir((scratch + "/many").c_str(), 0777);
    for (int i = 0; i < 1500; ++i) WriteText(scratch + "/many/f" + std::to_string(i), std::to_string(i));
    // The pak and its source folder are made in scratch before the disk fills; pakls reads both,
    // and only its stdout reaches full.
    RunTool("pakc -0 " + Q(scratch + "/many") + " " + Q(scratch + "/many.pak"));
  }
  // The shell's > empties listing.txt before the tool starts, which is why CheckTool does not
  // compare listing outputs with kOld.
  return "pakls " + Q(scratch + "/many.pak") + " " + Q(scratch + "/many") + " >" + Q(full + "/listing.txt");
}

std::string Rdbdump(const std::string& full, const std::string& scratch) {
  if (full.empty()) {
    WriteText(scratch + "/dump.txt", RdbSource());
    RunTool("rdbc -o " + Q(scratch + "/dump.bin") + " " + Q(scratch + "/dump.txt"));
  }
  return "rdbdump " + Q(scratch + "/dump.bin") + " >" + Q(full + "/listing.txt");
}

const ToolCase kTools[] = {
    {"scenec", {"level.r"}, Scenec},
    {"fontc", {"f_Big.fnt", "f_Big.tga"}, Fontc},
    {"rdbc", {"big.bin"}, Rdbc},
    {"pakc", {"Game.pak"}, Pakc},
    {"sfxc", {"sound.sfx"}, Sfxc},
    {"musc", {"song.mus", "1.sfx"}, Musc},
    {"speechc", {"English.lm", "English.dic"}, Speechc},
    {"partc", {"level.b"}, Partc},
    {"terrainc", {"ground.rt"}, Terrainc},
    {"ranc", {"anim.ran"}, Ranc},
    {"imagefixtures", {"pic.bmp"}, Imagefixtures},
    {"pakls", {"listing.txt"}, Pakls, true},
    {"rdbdump", {"listing.txt"}, Rdbdump, true},
};

std::string CheckTool(const ToolCase& c, FullDiskKind kind, const std::string& full, const std::string& scratch) {
  // If these small files cannot be written, nothing about the tool can be judged.
  for (const char* o : c.outputs)
    if (!WriteText(full + "/" + o, kOld)) return "cannot write the previous file";
  // A snapshot of the folder: any name added during the run, such as a leftover temporary file,
  // shows up as a difference.
  const std::string listing = FolderListing(full);
  const std::string errFile = scratch + "/stderr.txt";
  std::string cmd = std::string(DVK_TOOLS_DIR) + "/" + c.prepare(full, scratch);
  // Listing tools redirect stdout themselves inside the command from prepare; the other tools have
  // it discarded.
  if (!c.listing) cmd += " >/dev/null";
  cmd += " 2>" + Q(errFile);
  const int status = std::system(cmd.c_str());
  // A tool killed by a signal, such as the file-size signal under ulimit -f, has no exit status
  // and counts as -1.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string err = ReadAll(errFile);
  std::string out;
  if (WIFSIGNALED(status)) out += "killed by signal " + std::to_string(WTERMSIG(status)) + "; ";
  if (code != 1) out += "exit code " + std::to_string(code) + "; ";
  if (FolderListing(full) != listing) out += "left in the folder: " + FolderListing(full) + "; ";
  if (c.listing) {
    if (err.find(std::string(c.name) + ": cannot write the standard output: ") == std::string::npos)
      out += "stderr does not say the listing cannot be written; ";
  } else {
    for (const char* o : c.outputs)
      if (ReadAll(full + "/" + o) != kOld) out += std::string(o) + " changed; ";
    bool named = false;
    // At least one output must appear, by its full path, followed by ": cannot write: ".
    for (const char* o : c.outputs) named = named || err.find(full + "/" + o + ": cannot write: ") != std::string::npos;
    if (!named) out += "stderr names no output; ";
  }
  if (err.find(FullDiskReason(kind)) == std::string::npos) out += "stderr gives no reason; ";
  // Exactly one line is allowed, so the first newline must be the last byte. With no newline, npos
  // + 1 wraps to 0 and the check fails as well.
  if (err.empty() || err.find('\n') + 1 != err.size()) out += "not one line; ";
  // An empty string means a pass; otherwise the faults are joined by "; " and followed by the
  // quoted stderr.
  return out.empty() ? out : out + "stderr: '" + err + "'";
}

class ToolsFullDisk : public ::testing::TestWithParam<FullDiskKind> {};

}  // namespace

TEST_P(ToolsFullDisk, FailWithTheFileAndReasonAndKeepThePreviousOutput) {
  for (const ToolCase& c : kTools) {
    // The second callback makes each tool's inputs in scratch. The first runs the tool against the
    // full folder and returns CheckTool's verdict as run.failure.
    const FullDiskRun run = RunOnFullDisk(GetParam(), kDiskBytes, [&](const std::string& full, const std::string& scratch) {
      return CheckTool(c, GetParam(), full, scratch);
    }, [&](const std::string& scratch) { c.prepare("", scratch); });
    // A kind this machine lacks skips the whole test at its first tool, before any other tool
    // runs.
    if (!run.available) GTEST_SKIP() << FullDiskName(GetParam()) << " is not available here: " << run.failure;
    EXPECT_EQ(run.failure, "") << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolsFullDisk, ::testing::Values(FULL_DISK_FSIZE, FULL_DISK_ULIMIT, FULL_DISK_TMPFS),
                         [](const ::testing::TestParamInfo<FullDiskKind>& i) {
                           return std::string(FullDiskName(i.param));
                         });
