// imagefixtures: rewrites pictures made by the standard encoders into the
// variants they cannot write themselves, for the image tests.
//   imagefixtures topdown-bmp in.bmp out.bmp   rows top first, negative height
//   imagefixtures topdown-tga in.tga out.tga   uncompressed TGA, top-left origin
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "tools/lib/ToolOutput.h"

namespace {

// Appends the whole file to out in 64 KiB chunks. Only a failed open returns false; the loop stops
// at the first read that returns zero bytes.
bool ReadAll(const char* name, std::vector<unsigned char>& out) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// The value goes through int, so a BMP height stored as FF FF FF FF comes back as -1 rather than
// 4294967295. This is what lets TopDownBmp tell bottom-up (positive) from top-down (negative)
// pictures.
long Le32(const unsigned char* p) { return (long)(int)(p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24); }
unsigned Le16(const unsigned char* p) { return p[0] | p[1] << 8; }

// Swaps row i with row rows-1-i, so the order of whole rows reverses and the bytes inside each row
// stay as they were. With an odd row count the middle row stays in place.
void FlipRows(std::vector<unsigned char>& d, size_t offset, size_t rowBytes, size_t rows) {
  std::vector<unsigned char> tmp(rowBytes);
  for (size_t i = 0; i < rows / 2; ++i) {
    unsigned char* a = &d[offset + i * rowBytes];
    unsigned char* b = &d[offset + (rows - 1 - i) * rowBytes];
    std::memcpy(tmp.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, tmp.data(), rowBytes);
  }
}

// Accepts only bottom-up BMPs (positive height) with compression 0 at offset 30. Returns 1 for any
// other input. Rows are padded to four bytes: width 3 at 24 bpp gives (72+31)/32*4 = 12 bytes a
// row.
int TopDownBmp(std::vector<unsigned char>& d) {
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return 1;
  const long offset = Le32(&d[10]), width = Le32(&d[18]), height = Le32(&d[22]);
  const unsigned bpp = Le16(&d[28]);
  if (height <= 0 || Le32(&d[30]) != 0) return 1;
  const size_t row = ((size_t)width * bpp + 31) / 32 * 4;
  if ((size_t)offset + row * (size_t)height > d.size()) return 1;
  FlipRows(d, (size_t)offset, row, (size_t)height);
  const long neg = -height;
  // Stores the negated height back little-endian, so height 2 becomes FE FF FF FF.
  for (int i = 0; i < 4; ++i) d[22 + i] = (unsigned char)((unsigned long)neg >> (8 * i));
  return 0;
}

// Handles only type 2 (uncompressed true-colour) with no colour map. Pixels start after the
// 18-byte header and the ID field, whose length is d[0]. Rows carry no padding.
int TopDownTga(std::vector<unsigned char>& d) {
  if (d.size() < 18 || d[2] != 2 || d[1] != 0) return 1;
  const size_t offset = 18 + d[0];
  const size_t width = Le16(&d[12]), height = Le16(&d[14]), bpp = d[16];
  const size_t row = width * (bpp / 8);
  if (offset + row * height > d.size()) return 1;
  FlipRows(d, offset, row, height);
  // Bit 5 of the descriptor byte marks a top-left origin; the alpha-depth bits stay as they were.
  d[17] |= 0x20;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  if (argc != 4) {
    std::fprintf(stderr, "usage: imagefixtures topdown-bmp|topdown-tga in out\n");
    return 2;
  }
  std::vector<unsigned char> data;
  if (!ReadAll(argv[2], data)) {
    std::fprintf(stderr, "imagefixtures: cannot read %s\n", argv[2]);
    return 1;
  }
  // An unknown mode keeps rc at 2 and is reported the same way as a rejected input.
  int rc = 2;
  if (!std::strcmp(argv[1], "topdown-bmp")) rc = TopDownBmp(data);
  else if (!std::strcmp(argv[1], "topdown-tga")) rc = TopDownTga(data);
  if (rc != 0) {
    std::fprintf(stderr, "imagefixtures: %s: unsupported input %s\n", argv[1], argv[2]);
    return rc;
  }
  std::string error;
  RemoveToolLeftovers({argv[3]});
  if (!AtomicFile::WriteFile(argv[3], data.data(), data.size(), &error)) {
    std::fprintf(stderr, "imagefixtures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
