// The recogniser's sample sources: WAV reading and refusals, and playing
// samples as a recording (start, stop, end, largest read, pacing).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/AudioSource.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// Writes the low byte first and then the next byte, which is the little-endian order RIFF uses;
// bits above the lowest 16 of v are dropped.
void Put16(std::vector<u8>& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
// Little-endian 32-bit value as two halves, low half first: 16000 (0x3E80) becomes the bytes 80 3E
// 00 00.
void Put32(std::vector<u8>& out, u32 v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<u8>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The defaults describe a WAV the reader accepts, 16-bit mono PCM at 16000 Hz; each refusal case
// changes one field.
struct WavLayout {
  u16 format = 1;
  u16 channels = 1;
  u32 rate = 16000;
  u16 bits = 16;
  bool extraChunk = false;   // an odd-sized "LIST" chunk before the format
  bool dataFirst = false;    // sample data before the format
  bool noData = false;
  u32 dataLengthExtra = 0;   // the data chunk claims this many bytes more
};

// The samples are always written as 16-bit values whatever bits says, so only the format chunk
// differs between cases. Byte rate and block align follow the layout: by default 16000 * 1 * 16 /
// 8 = 32000 and 1 * 16 / 8 = 2.
std::vector<u8> MakeWav(const std::vector<s16>& samples, const WavLayout& layout) {
  std::vector<u8> fmt, data, out;
  PutTag(fmt, "fmt ");
  Put32(fmt, 16);
  Put16(fmt, layout.format);
  Put16(fmt, layout.channels);
  Put32(fmt, layout.rate);
  Put32(fmt, layout.rate * layout.channels * layout.bits / 8);
  Put16(fmt, static_cast<u16>(layout.channels * layout.bits / 8));
  Put16(fmt, layout.bits);
  PutTag(data, "data");
  // Two bytes per sample plus the extra, so dataLengthExtra = 2 claims one sample more than the
  // file holds.
  Put32(data, static_cast<u32>(samples.size() * 2) + layout.dataLengthExtra);
  for (s16 v : samples) Put16(data, static_cast<u16>(v));
  PutTag(out, "RIFF");
  // Size placeholder, patched at the end once the whole file is known.
  Put32(out, 0);
  PutTag(out, "WAVE");
  if (layout.extraChunk) {
    PutTag(out, "LIST");
    // Declared size 3 but four bytes follow: a reader must round odd chunk sizes up to even to
    // find the next chunk.
    Put32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});  // padded to even
  }
  if (layout.dataFirst && !layout.noData) out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), fmt.begin(), fmt.end());
  if (!layout.dataFirst && !layout.noData) out.insert(out.end(), data.begin(), data.end());
  // The RIFF size leaves out the "RIFF" tag and the size field itself, the first 8 bytes.
  const u32 riff = static_cast<u32>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<u8>(riff >> (8 * i));
  return out;
}

TEST(SpeechSource, WavFilesAreReadOrRefusedWithTheirReason) {
  const std::vector<s16> samples = {0, 1, -1, 32767, -32768, 1234};
  struct Case {
    const char* name;
    WavLayout layout;
    const char* error;  // null: read
  };
  // Starts from the default layout and applies one change; captureless lambdas convert to the
  // function pointer.
  auto layout = [](void (*change)(WavLayout&)) {
    WavLayout s;
    change(s);
    return s;
  };
  // Each error text is a substring looked for in the single error record, so it only has to name
  // the part that differs.
  const Case cases[] = {
      {"plain", WavLayout(), nullptr},
      {"other chunks skipped", layout([](WavLayout& s) { s.extraChunk = true; }), nullptr},
      {"stereo", layout([](WavLayout& s) { s.channels = 2; }), "format 1, 2 channels, 16 bits at 16000 Hz"},
      {"8-bit", layout([](WavLayout& s) { s.bits = 8; }), "format 1, 1 channels, 8 bits"},
      {"float", layout([](WavLayout& s) { s.format = 3; }), "format 3,"},
      {"data first", layout([](WavLayout& s) { s.dataFirst = true; }), "sample data before the format chunk"},
      {"no data", layout([](WavLayout& s) { s.noData = true; }), "no sample data"},
      {"data past the end", layout([](WavLayout& s) { s.dataLengthExtra = 2; }), "runs past the end of the file"},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.Write("v.wav", MakeWav(samples, c.layout));
    LogRecorder log;
    std::unique_ptr<SampleSource> source = SampleSource::OpenWav(tmp.At("v.wav").c_str(), {});
    if (!c.error) {
      ASSERT_NE(source, nullptr);
      // A file that is read logs nothing at all.
      EXPECT_TRUE(log.records().empty());
      EXPECT_EQ(source->GetRate(), 16000u);
      std::vector<s16> got(samples.size());
      ASSERT_TRUE(source->Start());
      EXPECT_EQ(source->Read(got.data(), static_cast<s32>(got.size())), static_cast<s32>(samples.size()));
      EXPECT_EQ(got, samples);
    } else {
      EXPECT_EQ(source, nullptr);
      ASSERT_EQ(log.records().size(), 1u);
      EXPECT_EQ(log.records()[0].severity, 'E');
      // The error record names the file's path as well as the reason.
      EXPECT_NE(log.records()[0].text.find(tmp.At("v.wav")), std::string::npos) << log.records()[0].text;
      EXPECT_NE(log.records()[0].text.find(c.error), std::string::npos) << log.records()[0].text;
    }
  }
  // Cut short anywhere, the file is refused, never read past its end.
  const std::vector<u8> whole = MakeWav(samples, WavLayout());
  // Every proper prefix, from zero bytes up to one byte short, must be refused; a recorder per
  // length keeps those errors out of the test's output.
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<s16> out;
    u32 rate = 0;
    LogRecorder log;
    EXPECT_FALSE(SampleSource::ParseWav(whole.data(), n, "cut", out, rate)) << n;
  }
  {
    LogRecorder log;
    EXPECT_EQ(SampleSource::OpenWav(tmp.At("missing.wav").c_str(), {}), nullptr);
    EXPECT_TRUE(log.Contains("missing.wav': cannot open", 'E'));
    tmp.Write("v.wav", MakeWav(samples, WavLayout()));
    // The third argument is the wanted rate; a file recorded at another rate is refused rather
    // than resampled.
    EXPECT_EQ(SampleSource::OpenWav(tmp.At("v.wav").c_str(), {}, 22050), nullptr);
    EXPECT_TRUE(log.Contains("recorded at 16000 Hz, 22050 Hz wanted", 'E'));
  }
}

TEST(SpeechSource, SamplesPlayLikeARecording) {
  const std::vector<s16> samples = {1, 2, 3, 4, 5, 6, 7};
  s16 buffer[16];
  {
    // Default options play the samples endlessly: after the end comes silence. A read before Start
    // gives -1.
    SampleSource endless(samples, 16000, {});
    EXPECT_EQ(endless.Read(buffer, 4), -1) << "not recording";
    ASSERT_TRUE(endless.Start());
    EXPECT_EQ(endless.Read(buffer, 5), 5);
    EXPECT_EQ(buffer[4], 5);
    // The end, then silence for as long as it is read.
    EXPECT_EQ(endless.Read(buffer, 6), 6);
    EXPECT_EQ(std::vector<s16>(buffer, buffer + 6), (std::vector<s16>{6, 7, 0, 0, 0, 0}));
    EXPECT_EQ(endless.Read(buffer, 16), 16);
    // Silence counts as given: 5 + 6 + 16 = 27.
    EXPECT_EQ(endless.GetSamplesGiven(), 27u);
    endless.Stop();
    EXPECT_EQ(endless.Read(buffer, 4), -1);
    // A new start plays from the beginning.
    ASSERT_TRUE(endless.Start());
    EXPECT_EQ(endless.Read(buffer, 2), 2);
    EXPECT_EQ(buffer[0], 1);
  }
  {
    SampleSource::Options options;
    options.endless = false;
    // With maxRead 3 and no endless silence, the seven samples come as 3, 3 and 1, and the
    // following read gives -1.
    options.maxRead = 3;
    SampleSource once(samples, 16000, options);
    ASSERT_TRUE(once.Start());
    EXPECT_EQ(once.Read(buffer, 16), 3);
    EXPECT_EQ(once.Read(buffer, 16), 3);
    EXPECT_EQ(once.Read(buffer, 16), 1);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(once.Read(buffer, 16), -1);
  }
}

// Paced, a source never runs ahead of real time: what it gave by a moment is
// at most what that much time records.
TEST(SpeechSource, PacedSamplesComeNoFasterThanRealTime) {
  SampleSource::Options options;
  options.paced = true;
  // One second of samples: five reads about 10 ms apart take far less than that, so only the
  // pacing can keep each read small.
  SampleSource paced(std::vector<s16>(16000, 1), 16000, options);
  std::vector<s16> buffer(16000);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(paced.Start());
  u64 total = 0;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const s32 n = paced.Read(buffer.data(), 16000);
    ASSERT_GE(n, 0);
    total += static_cast<u64>(n);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The extra 1.0 allows for the one sample that rounding the elapsed time may add.
    EXPECT_LE(static_cast<double>(total), elapsed * 16000.0 + 1.0);
  }
  EXPECT_GT(total, 0u);
}

}  // namespace
