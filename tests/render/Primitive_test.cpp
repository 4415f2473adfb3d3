// Vertex layouts, strides, null-triangle counting, texture-unit conversion,
// centres, copies, transforms and the checks that keep malformed vertex,
// index, skin-slot and skinned-bone data from being walked out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Primitive.h"
#include "engine/render/RImage.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RTexture.h"
#include "tests/render/MeshBuilder.h"
#include "tests/support/Recorders.h"

using namespace meshtest;

namespace {

TEST(FormatStride, KnownWordsAndUnknownWordLogged) {
  struct Case {
    u32 format;
    u32 stride;
  } cases[] = {
      {0x10, 16},         {0x40, 16},         {0x50, 20},         {0x100, 16},        {0x110, 20},
      {0x140, 20},        {0x150, 24},        {0x152, 24},        {0x10001150, 24},   {0x10000110, 20},
      {0x10002010, 12},   {0x10002040, 12},   {0x10002050, 16},   {0x10002100, 10},   {0x10002110, 16},
      {0x10002140, 16},   {0x10002150, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFormatStride(c.format), c.stride) << std::hex << c.format;

  LogRecorder log;
  EXPECT_EQ(GetFormatStride(0x32), 0u);
  EXPECT_TRUE(log.Contains("Unknown primitive 0x32", 'E'));
  EXPECT_EQ(GetFormatStride(0x2100), 0u);  // 16-bit words exist only as strips
}

TEST(Layout, FieldOffsetsAndAccessors) {
  Primitive shortTC;
  Fill(shortTC, 0x10002140, {{V(1, 2, 3)}});
  EXPECT_EQ(shortTC.stride, 16);
  EXPECT_EQ(shortTC.TexOffset(), 0);
  EXPECT_EQ(shortTC.ColorOffset(), 4);
  EXPECT_EQ(shortTC.PositionOffset(), 8);  // padding at 14
  EXPECT_EQ(reinterpret_cast<u8*>(shortTC.GetPositions16()), shortTC.vertices + 4 + 8);
  EXPECT_EQ(shortTC.GetPositions(), nullptr);
  EXPECT_EQ(shortTC.GetPositions16()[1], 2);

  Primitive shortT;
  Fill(shortT, 0x10002100, {{V(4, 5, 6)}});
  EXPECT_EQ(shortT.PositionOffset(), 4);  // no padding without C or N
  EXPECT_EQ(shortT.GetPositions16()[2], 6);

  Primitive tcn;
  Fill(tcn, 0x10000152, {{VN(7, 8, 9, 0, 127, 0)}});
  EXPECT_EQ(reinterpret_cast<u8*>(tcn.GetTexCoords()), tcn.vertices + 4);
  EXPECT_EQ(reinterpret_cast<u8*>(tcn.GetColors()), tcn.vertices + 8);
  EXPECT_EQ(reinterpret_cast<u8*>(tcn.GetNormals()), tcn.vertices + tcn.stride - 12);
  EXPECT_EQ(reinterpret_cast<u8*>(tcn.GetPositions()), tcn.vertices + tcn.stride - 8);
  EXPECT_EQ(tcn.GetNormals()[1], 127);
  EXPECT_EQ(tcn.GetPositions()[2], 9.0f);

  Primitive n;
  Fill(n, 0x10000010, {{V(0, 0, 0)}});
  EXPECT_EQ(n.GetTexCoords(), nullptr);
  EXPECT_EQ(n.GetColors(), nullptr);

  Primitive empty;
  EXPECT_EQ(empty.GetPositions(), nullptr);
}

u32 Bytes(u8 x, u8 y, u8 z) { return x | (y << 8) | (z << 16); }

TEST(Packing, NormalsAndRoundedBytes) {
  // 0.5 x 127 = 63.5 rounds away from zero to 64; beyond 1 clamps to 127.
  struct Case {
    f32 v[3];
    u32 normal;
    u32 rounded;
  } cases[] = {
      {{1.0f, 0.0f, -1.0f}, Bytes(0x7F, 0x00, 0x81), Bytes(0x01, 0x00, 0xFF)},
      {{0.5f, -0.5f, 2.0f}, Bytes(0x40, 0xC0, 0x7F), Bytes(0x01, 0xFF, 0x02)},
      {{200.0f, -200.0f, 0.0f}, Bytes(0x7F, 0x81, 0x00), Bytes(0x7F, 0x80, 0x00)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackNormal(c.v), c.normal);
    EXPECT_EQ(PackRounded(c.v), c.rounded);
    s8 bytes[3];
    PackNormalBytes(bytes, c.v);
    EXPECT_EQ(Bytes(static_cast<u8>(bytes[0]), static_cast<u8>(bytes[1]), static_cast<u8>(bytes[2])), c.normal);
  }
  EXPECT_FLOAT_EQ(FixedToFloat(6144, 12), 1.5f);
}

// Null triangles counted by Prepare, read back through the load report.
u32 NullTriangles(Primitive& p) {
  BlueRoses::ResetLoadStats();
  p.Prepare(5, 14);
  LogRecorder log;
  BlueRoses::ReportLoadStats("m");
  for (u32 n = 1; n < 16; ++n)
    if (log.Contains("m: <" + std::to_string(n) + "> null Triangles")) return n;
  return 0;
}

TEST(Prepare, CountsNullTrianglesPerLayout) {
  Primitive strip;
  Fill(strip, 0x10000010, {{V(0, 0, 0), V(1, 0, 0), V(1, 0, 0), V(2, 1, 0), V(3, 0, 0)}});
  EXPECT_EQ(NullTriangles(strip), 2u);  // runs 0-1-2 and 1-2-3
  EXPECT_EQ(strip.priority, 5);

  Primitive list;
  Fill(list, 0x10, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(5, 5, 5), V(1, 1, 1), V(5, 5, 5)}});
  EXPECT_EQ(NullTriangles(list), 1u);

  Primitive shortStrip;
  Fill(shortStrip, 0x10002010, {{V(0, 0, 0), V(0, 0, 0), V(1, 0, 0)}, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  EXPECT_EQ(NullTriangles(shortStrip), 1u);

  Primitive shadow;  // never counted
  shadow.format = PRIM_SHADOW;
  EXPECT_EQ(NullTriangles(shadow), 0u);
}

// The count of the load report's null-triangle line, any size.
u32 ReportedNullTriangles(Primitive& p) {
  BlueRoses::ResetLoadStats();
  p.Prepare(5, 14);
  LogRecorder log;
  BlueRoses::ReportLoadStats("m");
  for (const auto& r : log.records()) {
    const size_t at = r.text.find("m: <");
    if (at != std::string::npos) return static_cast<u32>(std::strtoul(r.text.c_str() + at + 4, nullptr, 10));
  }
  return 0;
}

// The rule written out: a triangle is null when two of its corners compare
// equal as values (0 and -0 equal, a NaN equal to nothing).
u32 ExpectedNullTriangles(const std::vector<Vertex>& block, bool strip, bool shortPositions) {
  auto same = [&](const Vertex& a, const Vertex& b) {
    for (int k = 0; k < 3; ++k) {
      if (shortPositions ? static_cast<s16>(a.p[k]) != static_cast<s16>(b.p[k]) : !(a.p[k] == b.p[k])) return false;
    }
    return true;
  };
  u32 n = 0;
  const size_t count = block.size();
  for (size_t k = 0; k + 3 <= count; k += strip ? 1 : 3)
    n += same(block[k], block[k + 1]) || same(block[k + 1], block[k + 2]) || same(block[k], block[k + 2]);
  return n;
}

TEST(Prepare, CountsNullTrianglesOfLongBlocksAsTheRuleSays) {
  // Blocks longer than the counter's batches, null triangles placed at the
  // batch seams (corners 255 to 258, 511 to 514) and at the ends, corners
  // sharing only their first component (not null), 0 against -0 (null) and
  // NaN corners (never null), in strips and lists of floats and shorts.
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  std::vector<Vertex> block;
  for (int i = 0; i < 700; ++i) block.push_back(V(static_cast<f32>(i % 300), static_cast<f32>(i / 7), 1.0f));
  block[1] = block[0];                                  // at the start
  block[256] = block[255];                              // across the first seam
  block[513] = block[511];                              // two apart, across the second
  block[699] = block[697];                              // at the end
  block[100] = V(99.0f, 50.0f, 1.0f);                   // x of its neighbour, another place
  block[400] = V(0.0f, 3.0f, 1.0f);
  block[401] = V(-0.0f, 3.0f, 1.0f);                    // the same place
  block[600] = V(nan, 1.0f, 1.0f);
  block[601] = V(nan, 1.0f, 1.0f);                      // a NaN is no place
  for (u32 format : {0x10000010u, 0x10u, 0x10002010u}) {
    const bool strip = format & 0x10000000u, shortPositions = format & PRIM_SHORT;
    std::vector<Vertex> data = block;
    if (shortPositions)  // shorts hold no NaN
      for (Vertex& v : data)
        if (std::isnan(v.p[0])) v.p[0] = 7.0f + static_cast<f32>(&v - data.data());
    const u32 expected = ExpectedNullTriangles(data, strip, shortPositions);
    ASSERT_GE(expected, 3u) << std::hex << format;
    Primitive p;
    Fill(p, format, {data, {V(1, 1, 1), V(2, 2, 2), V(2, 2, 2)}});
    EXPECT_EQ(ReportedNullTriangles(p), expected + 1) << std::hex << format;
  }
  // No corner shares its first component with a neighbour: none.
  std::vector<Vertex> distinct;
  for (int i = 0; i < 1000; ++i) distinct.push_back(V(static_cast<f32>(i), 0.0f, 0.0f));
  Primitive clean;
  Fill(clean, 0x10000010, {distinct});
  EXPECT_EQ(ReportedNullTriangles(clean), 0u);
  // Only the first components equal: not null.
  Primitive column;
  Fill(column, 0x10000010, {{V(0, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0, 1, 1)}});
  EXPECT_EQ(ReportedNullTriangles(column), 0u);
}

TEST(Prepare, CountsOneNullTriangleWhereverItLiesInABlock) {
  // The counter compares corners in groups: one corner equal to the one
  // after it or the one after that, at every place of blocks of every
  // length up to a few groups, strips and lists of floats and shorts.
  for (u32 format : {0x10000010u, 0x10u, 0x10002010u}) {
    const bool strip = format & 0x10000000u, shortPositions = format & PRIM_SHORT;
    for (u32 n = 3; n <= 40; ++n)
      for (u32 gap = 1; gap <= 2; ++gap)
        for (u32 at = 0; at + gap < n; ++at) {
          std::vector<Vertex> block;
          for (u32 i = 0; i < n; ++i) block.push_back(V(static_cast<f32>(i), 1.0f, static_cast<f32>(i % 3)));
          block[at + gap] = block[at];
          const u32 expected = ExpectedNullTriangles(block, strip, shortPositions);
          Primitive p;
          Fill(p, format, {block});
          ASSERT_EQ(ReportedNullTriangles(p), expected)
              << std::hex << format << std::dec << " " << n << " corners, " << at << " and " << at + gap;
        }
  }
}

TEST(Prepare, CountsDrawTypesInsideTheTable) {
  BlueRoses::ClearDrawStats();
  Primitive p;
  Fill(p, 0x10000010, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  p.type = 21;
  p.Prepare(0, 14);
  EXPECT_EQ(BlueRoses::GetDrawCount(21), 1);
  p.type = 59;  // beyond the counters: ignored
  p.Prepare(0, 14);
  EXPECT_EQ(BlueRoses::GetDrawCount(21), 1);
}

// A material whose base map reports a GL texture, without a GL context.
struct TexturedMaterial {
  RMaterial material;
  TexturedMaterial(s32 w, s32 h) {
    material.SetDefaults();
    material.maps[0] = new RTexture(w, h, 32);
    material.maps[0]->GetImage()->GetFrame(0).glTexture = 77;
  }
  ~TexturedMaterial() { material.maps[0]->GetImage()->GetFrame(0).glTexture = 0; }
};

TEST(Prepare, ConvertsShortTextureCoordinatesToTextureUnits) {
  TexturedMaterial tm(64, 32);
  Vertex a = V(0, 0, 0), b = V(1, 0, 0), c = V(0, 1, 0);
  a.uv[0] = 64;
  a.uv[1] = 32;
  Primitive p;
  Fill(p, 0x10002100, {{a, b, c}});
  p.material = &tm.material;
  p.Prepare(0, 14);
  const s16* uv = p.GetTexCoords();
  EXPECT_EQ(uv[0], 64);
  EXPECT_EQ(uv[1], 960);
  s16 second[2];
  std::memcpy(second, VertexAt(p, 1), 4);
  EXPECT_EQ(second[0], 0);
  EXPECT_EQ(second[1], 1024);

  // Without a usable texture the file units stay.
  RMaterial plain;
  plain.SetDefaults();
  Primitive q;
  Fill(q, 0x10002100, {{a, b, c}});
  q.material = &plain;
  q.Prepare(0, 14);
  EXPECT_EQ(q.GetTexCoords()[1], 32);
}

TEST(Centre, MidpointOfThePositions) {
  Primitive p;
  Fill(p, 0x10002010, {{V(-10, 4, 0), V(30, 8, 0), V(0, 6, 2)}});
  p.ComputeCentre();
  EXPECT_FLOAT_EQ(p.centre[0], 10.0f);
  EXPECT_FLOAT_EQ(p.centre[1], 6.0f);
  EXPECT_FLOAT_EQ(p.centre[2], 1.0f);

  Primitive f;
  Fill(f, 0x10, {{V(1, 1, 1), V(3, 5, 1), V(2, 2, 9)}});
  f.ComputeCentre();
  EXPECT_FLOAT_EQ(f.centre[1], 3.0f);
  EXPECT_FLOAT_EQ(f.centre[2], 5.0f);

  f.format |= PRIM_PHYSICS;
  f.ComputeCentre();
  EXPECT_EQ(f.centre[0], 0.0f);
}

TEST(Clone, MovesTheMaterialAndCopiesWholeIndexBlocks) {
  // Two material arrays (halves of one, so that their distance is defined).
  RMaterial materials[8];
  RMaterial* oldArray = materials;
  RMaterial* newArray = materials + 4;
  Primitive src;
  Fill(src, 0x10000010, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}}, {0, 1, 2});
  src.material = &oldArray[2];
  src.texSpeed = 2.5f;
  Primitive copy;
  ASSERT_TRUE(copy.Clone(src, newArray - oldArray));
  EXPECT_EQ(copy.material, &newArray[2]);
  EXPECT_EQ(copy.texSpeed, 2.5f);
  ASSERT_NE(copy.vertices, src.vertices);
  EXPECT_EQ(0, std::memcmp(copy.vertices, src.vertices, src.vertexBytes));
  ASSERT_NE(copy.indices, nullptr);
  EXPECT_EQ(copy.indexBytes, 6u);

  // Index blocks of an indexed format are longer than one u16 per vertex.
  Primitive indexed;
  Fill(indexed, 0x1150, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  const u16 blocks[] = {6, 0, 0, 1, 2, 2, 1, 0, 0, 0};
  indexed.indexBytes = sizeof(blocks);
  indexed.indices = static_cast<u8*>(std::malloc(sizeof(blocks)));
  std::memcpy(indexed.indices, blocks, sizeof(blocks));
  Primitive indexedCopy;
  ASSERT_TRUE(indexedCopy.Clone(indexed, 0));
  ASSERT_EQ(indexedCopy.indexBytes, sizeof(blocks));
  EXPECT_EQ(0, std::memcmp(indexedCopy.indices, blocks, sizeof(blocks)));

  Primitive noIndex;
  Fill(noIndex, 0x10, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  Primitive noIndexCopy;
  ASSERT_TRUE(noIndexCopy.Clone(noIndex, 0));
  EXPECT_EQ(noIndexCopy.indices, nullptr);
  EXPECT_EQ(noIndexCopy.material, nullptr);
}

TEST(Transform, PositionsNormalsAndShadowRecords) {
  RMatrix m;
  m.Identity();
  m.SetRotZ(static_cast<f32>(M_PI / 2));  // x axis onto y
  m.SetTranslation(10, 0, 0);
  Primitive p;
  Fill(p, 0x10000010, {{VN(1, 0, 0, 127, 0, 0), VN(0, 0, 1, 0, 0, 0), VN(0, 1, 0, 0, 0, 127)}});
  p.Transform(m);
  f32 q[3];
  PositionOf(p, 0, q);
  EXPECT_NEAR(q[0], 10.0f, 1e-5);
  EXPECT_NEAR(q[1], 1.0f, 1e-5);
  const s8* n0 = reinterpret_cast<const s8*>(VertexAt(p, 0) + p.NormalOffset());
  EXPECT_EQ(n0[0], 0);
  EXPECT_EQ(n0[1], 127);
  const s8* n1 = reinterpret_cast<const s8*>(VertexAt(p, 1) + p.NormalOffset());
  EXPECT_EQ(n1[0] | n1[1] | n1[2], 0);  // zero normals stay zero

  // Shadow records: corners as points, the plane follows.
  Primitive s;
  s.format = PRIM_SHADOW;
  s.stride = SHADOW_RECORD_SIZE;
  s.vertexBytes = 4 + SHADOW_RECORD_SIZE + 4;
  s.vertices = static_cast<u8*>(std::calloc(1, s.vertexBytes));
  const u32 one = 1;
  std::memcpy(s.vertices, &one, 4);
  const f32 record[13] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, -1};
  std::memcpy(s.vertices + 4, record, sizeof(record));
  RMatrix t;
  t.Identity();
  t.SetTranslation(0, 0, 5);
  s.Transform(t);
  f32 moved[13];
  std::memcpy(moved, s.vertices + 4, sizeof(moved));
  EXPECT_FLOAT_EQ(moved[2], 5.0f);
  EXPECT_FLOAT_EQ(moved[8], 6.0f);
  EXPECT_FLOAT_EQ(moved[11], 1.0f);
  EXPECT_FLOAT_EQ(moved[12], -6.0f);  // z = 6 now lies on the plane

  // A shadow count that does not fit its data is left alone.
  const u32 huge = 1000;
  std::memcpy(s.vertices, &huge, 4);
  s.Transform(t);
  std::memcpy(moved, s.vertices + 4, sizeof(moved));
  EXPECT_FLOAT_EQ(moved[2], 5.0f);
}

TEST(Checks, RefuseDataThatDoesNotFit) {
  Primitive ok;
  Fill(ok, 0x10000010, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  EXPECT_TRUE(ok.CheckBlocks());
  EXPECT_EQ(ok.GetVertexCount(), 6u);

  ok.vertexBytes -= 4;  // end marker missing
  EXPECT_FALSE(ok.CheckBlocks());
  ok.vertexBytes -= 10;  // second block cut short
  EXPECT_FALSE(ok.CheckBlocks());
  EXPECT_EQ(ok.GetVertexCount(), 3u);  // walking stops before the cut block

  Primitive badStride;
  Fill(badStride, 0x10, {{V(0, 0, 0)}});
  badStride.stride = 8;  // no room for the position
  EXPECT_FALSE(badStride.CheckBlocks());

  Primitive indexed;
  Fill(indexed, 0x1010, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  const u16 good[] = {3, 0, 0, 1, 2, 0, 0};
  const u16 bad[] = {3, 0, 0, 1, 3, 0, 0};
  const u16 longBlock[] = {9, 0, 0, 1, 2, 0, 0};
  for (const u16* blocks : {good, bad, longBlock}) {
    std::free(indexed.indices);
    indexed.indexBytes = sizeof(good);
    indexed.indices = static_cast<u8*>(std::malloc(sizeof(good)));
    std::memcpy(indexed.indices, blocks, sizeof(good));
    EXPECT_EQ(indexed.CheckBlocks(), blocks == good);
  }
}

TEST(Checks, SkinSlotsCoverEveryVertexInsideTheBuffer) {
  struct Case {
    std::vector<u16> slots;
    u32 bufferSize;
    bool ok;
  } cases[] = {
      {{0, 1, 2}, 3, true},
      {{0, 1, 3}, 3, false},  // slot past the buffer
      {{0, 1}, 3, false},     // fewer slots than vertices
      {{}, 3, false},         // no slots at all
  };
  for (const Case& c : cases) {
    Primitive p;
    Fill(p, 0x10000010, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}}, c.slots);
    EXPECT_EQ(p.CheckSkinSlots(c.bufferSize), c.ok);
  }
}

// Skinned draw data: u32 count, runs {u16 n; u16; n x 28 bytes}, u16 0.
std::vector<u8> SkinnedData(u32 announced, const std::vector<std::vector<std::pair<u8, u8>>>& runs) {
  std::vector<u8> out;
  Put(out, &announced, 4);
  for (const auto& run : runs) {
    const u16 header[2] = {static_cast<u16>(run.size()), 0};
    Put(out, header, 4);
    for (const auto& influence : run) {
      u8 record[28] = {};
      record[8] = influence.first;
      record[12] = influence.second;
      Put(out, record, 28);
    }
  }
  const u32 end = 0;
  Put(out, &end, 4);
  return out;
}

TEST(Checks, SkinnedBoneBytesNameNodesOfTheScene) {
  struct Case {
    u32 announced;
    std::vector<std::vector<std::pair<u8, u8>>> runs;
    bool ok;
  } cases[] = {
      {2, {{{0, 255}, {3, 255}}}, true},
      {2, {{{0, 255}, {4, 255}}}, false},  // bone byte 4 of 4 nodes
      {2, {{{0, 255}, {200, 0}}}, true},   // unweighted influences are not read
      {1, {{{0, 255}}, {{1, 255}}}, false},  // more records than announced
  };
  for (const Case& c : cases) {
    const std::vector<u8> data = SkinnedData(c.announced, c.runs);
    Primitive p;
    p.vertexBytes = static_cast<u32>(data.size());
    p.vertices = static_cast<u8*>(std::malloc(data.size()));
    std::memcpy(p.vertices, data.data(), data.size());
    EXPECT_EQ(p.CheckSkinnedBones(4), c.ok);
    p.vertexBytes -= 8;  // truncated
    EXPECT_FALSE(p.CheckSkinnedBones(4));
  }
}

TEST(TexelDensity, SmallestRatioOfTextureToSpaceArea) {
  RMaterial material;
  material.SetDefaults();
  material.maps[0] = new RTexture(64, 64, 32);
  Vertex a = V(0, 0, 0), b = V(2, 0, 0), c = V(0, 2, 0);
  b.uv[0] = 1024;
  c.uv[1] = 1024;
  Primitive p;
  Fill(p, 0x10000110, {{a, b, c}});
  p.material = &material;
  p.ComputeTexelDensity();
  // Texture area 0.5 x 4096 texels over 2 units: sqrt(1024) x 0.5.
  EXPECT_FLOAT_EQ(p.texSpeed, 16.0f);
}

}  // namespace
