// The save block's way back from a loaded file, on arbitrary bytes: the
// input's first bytes choose a field table, an offset and whether to
// verify; the rest is the file buffer as a load would leave it. Besides not
// crashing, the target requires that
// - a refused stream keeps its data byte for byte;
// - a taken stream holds the buffer's bytes at the offset, and a verified
//   one passes the stream's own trailer check;
// - a stream refused by the check only is one the stream's own check
//   refuses too;
// - whatever was loaded, the stream saved again at a fitting offset comes
//   back verified.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/EEPROM_File.h"
#include "engine/scene/GameInfoSave.h"
#include "fuzz/FuzzScratch.h"

namespace {

constexpr size_t kHeader = 5;

GameInfoSave& Block() {
  static GameInfoSave* block = [] {
    static const SaveFileRef files[] = {{"baby1.bin", 3000}, {"opts.bin", 500}, {"", 0}};
    EEPROM_File::SetFileName(("host:" + fuzz_scratch::Folder() + "/Dorvelkin.sav").c_str());
    GameInfoSave* b = new GameInfoSave();
    if (!b->Init(files, nullptr) || b->GetDataBufferSize() != 3008) std::abort();
    return b;
  }();
  return *block;
}

bool SameBytes(const BitStream& s, const std::vector<u8>& bytes) {
  return s.Size() == bytes.size() && (bytes.empty() || std::memcmp(s.Data(), bytes.data(), bytes.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  GameInfoSave& block = Block();
  // Field table: 1 to 256 fields whose widths come from the input.
  static std::vector<BitStreamField> fields;
  const u32 count = 1u + data[0];
  fields.clear();
  for (u32 i = 0; i < count; ++i) {
    const u8 b = data[(kHeader + i) % size];
    const u32 width = 1u + b % 32u;
    if (width == 32)
      fields.push_back({0, (s32)0xFFFFFFFFu});
    else if (b & 0x80)
      fields.push_back({-(s32)(1u << (width - 1)), (s32)((1u << (width - 1)) - 1u)});
    else
      fields.push_back({0, (s32)((1u << width) - 1u)});
  }
  BitStream& stream = block.GetStream();
  stream.Destroy();
  stream.Init(fields.data(), (u16)count);
  // Some old data in the stream.
  for (u32 i = 0; i < count; ++i) stream.Set(i, i * 2654435761u);

  u32 offset = (u32)(data[1] | (data[2] << 8));
  if (data[3] & 0x40) offset |= 0xFFFF0000u;  // far beyond the file
  const bool verify = (data[4] & 1) != 0;
  block.SetCurrentFile((u8)(data[4] >> 1 & 1));
  u8* buffer = block.GetDataBuffer();
  const u32 bufferSize = block.GetDataBufferSize();
  std::memset(buffer, 0, bufferSize);
  const size_t n = size - kHeader < bufferSize ? size - kHeader : bufferSize;
  if (n) std::memcpy(buffer, data + kHeader, n);

  const std::vector<u8> before(stream.Data(), stream.Data() + stream.Size());
  const u32 fileSize = block.GetCurrentFileProperty()->size;
  const bool fits = (u64)stream.Size() + offset < fileSize;
  BitStream* taken = block.StreamPostLoad(offset, verify);
  if (!fits && taken) std::abort();
  if (!taken) {
    if (!SameBytes(stream, before)) std::abort();
    if (fits) {
      if (!verify) std::abort();
      // The check refused it: so does the stream's own check of the bytes.
      if (block.StreamPostLoad(offset, false) != &stream || stream.VerifyChecksum()) std::abort();
    }
  } else {
    if (taken != &stream || std::memcmp(stream.Data(), buffer + offset, stream.Size()) != 0) std::abort();
    if (verify && !stream.VerifyChecksum()) std::abort();
  }
  volatile u32 sink = 0;
  for (u32 i = 0; i < count; ++i) sink = sink + (u32)stream.Get(i);

  if (fits) {
    if (!block.StreamPreSave(offset)) std::abort();
    const std::vector<u8> saved(stream.Data(), stream.Data() + stream.Size());
    if (block.StreamPostLoad(offset, true) != &stream || !SameBytes(stream, saved)) std::abort();
  } else if (block.StreamPreSave(offset)) {
    std::abort();
  }
  return 0;
}
