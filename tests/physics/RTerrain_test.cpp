// The collision terrain: files written by terrainc loaded and queried, the
// cell rule, the run-length rows, colours and materials by version, the
// gathering lists, and hostile or cut files refused with a reason.
#include "engine/physics/RTerrain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PakDAT.h"
#include "engine/render/ColorConvert.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/PakWriter.h"

namespace {

RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

std::string Fixture(const char* name) { return std::string("host:") + DVK_FIXTURE_DIR + "/terrain/" + name; }

// Writes a triangle list and runs terrainc on it; the host name of the
// terrain, or "" (with the tool's output as a test failure) when it failed.
std::string MakeTerrain(const TempDir& tmp, const std::string& name, const std::string& text,
                        const std::string& options = "") {
  tmp.WriteText(name + ".txt", text);
  const ToolRun r = RunTool("terrainc " + options + " -o '" + tmp.At(name + ".rt") + "' '" + tmp.At(name + ".txt") + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  return r.code == 0 ? "host:" + tmp.At(name + ".rt") : std::string();
}

// The adjusted colour of a triangle whose material is not 1, computed here
// from its definition: saturation, then brightness and contrast, then half
// the luminance in the top byte.
u32 ExpectedColour(u32 c, int brightness, int contrast, int saturation) {
  const u32 c2 = AdjustBrightContrast(AdjustHueSat(c, saturation), brightness, contrast);
  const u32 r = c2 & 0xFF, g = (c2 >> 8) & 0xFF, b = (c2 >> 16) & 0xFF;
  return (c2 & 0xFFFFFF) | (((r * 1229 + g * 2417 + b * 451 + 2048) >> 13) << 24);
}

class RampTerrain : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(terrain.Load(Fixture("ramp.rt").c_str(), 0, 0, 0), 1); }
  RTerrain terrain;
  // The fixture's triangles: 0 and 1 the floor, 2 and 3 the ramp.
  const RPolyColl* Tri(int i) const { return terrain.GetTriangles() + i; }
};

TEST_F(RampTerrain, HeaderAndTrianglesAsWritten) {
  EXPECT_EQ(terrain.GetTriangleCount(), 4);
  EXPECT_EQ(terrain.GetCellsX(), 5);  // 2048 / 512 + 1
  EXPECT_EQ(terrain.GetCellsZ(), 5);
  EXPECT_EQ(terrain.GetShift(), 9);
  EXPECT_EQ(terrain.GetOffsetX(), 0.0f);
  EXPECT_TRUE(terrain.HasCellTable());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(Tri(i)->normal.y, 0.0f);  // all face up
    EXPECT_NEAR(RVector::LengthSq(Tri(i)->normal), 1.0f, 1e-6f);
  }
  EXPECT_EQ(Tri(0)->material, 0x11);
  EXPECT_EQ(Tri(2)->material, 0x21);
  // The ramp rises 512 over 1024: its normal is (-1, 2, 0) / sqrt(5).
  EXPECT_NEAR(Tri(2)->normal.x, -1.0f / std::sqrt(5.0f), 1e-6f);
  EXPECT_NEAR(Tri(2)->normal.y, 2.0f / std::sqrt(5.0f), 1e-6f);
  EXPECT_NEAR(Tri(2)->planeDist, RVector::Dot(Tri(2)->normal, Tri(2)->A), 1e-3f);
}

TEST_F(RampTerrain, CellOfAPoint) {
  struct Case {
    f32 v;
    s32 cell;
  } cases[] = {
      {0.0f, 0},       {-0.5f, 0},       {-0.999f, 0},  // up to one unit below the edge
      {-1.0f, -1},     {-1.5f, -1},      {-600.0f, -1}, {511.9f, 0},
      {512.0f, 1},     {2559.9f, 4},     {2560.0f, -1}, {1e30f, -1},
      {-1e30f, -1},    {std::numeric_limits<f32>::quiet_NaN(), -1},
      {std::numeric_limits<f32>::infinity(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(terrain.CellX(c.v), c.cell);
    EXPECT_EQ(terrain.CellZ(c.v), c.cell);
  }
  const s32 table[5] = {10, 11, 12, 13, 14};
  EXPECT_EQ(terrain.RowAt(600.0f, table), 11);
  EXPECT_EQ(terrain.RowAt(-5.0f, table), 0);
}

TEST_F(RampTerrain, GetHeightTakesTheHighestSurfaceLessThan12800Above) {
  struct Case {
    const char* what;
    RVector p;
    int tri;  // -1 none
    f32 height;
  } cases[] = {
      {"floor only", V(100, 10, 100), 0, 0.0f},
      {"ramp above floor", V(1536, 1000, 400), 2, 256.0f},
      {"ramp's second half", V(2000, 1000, 1000), 3, 488.0f},
      {"both within reach: the higher", V(1536, -12000, 400), 2, 256.0f},
      {"ramp too far above", V(1536, -12700, 400), 0, 0.0f},
      {"nothing within reach", V(1536, -20000, 400), -1, TERRAIN_NO_HIT},
      // At x 1025 the ramp is 0.5 high, truncated to 0: equal to the floor,
      // and only a strictly higher surface replaces the first one.
      {"equal heights keep the first", V(1025, 100, 512), 0, 0.0f},
      {"height truncated toward zero", V(1031, 100, 512), 2, 3.0f},
      {"outside the grid", V(-100, 100, 100), -1, TERRAIN_NO_HIT},
      {"beyond the last cell", V(2600, 100, 100), -1, TERRAIN_NO_HIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f32 h = -1.0f;
    const RPolyColl* hit = terrain.GetHeight(c.p, &h);
    EXPECT_EQ(hit, c.tri < 0 ? nullptr : Tri(c.tri));
    EXPECT_EQ(h, c.height);
  }
  EXPECT_NE(terrain.GetHeight(V(100, 10, 100), nullptr), nullptr);
}

TEST_F(RampTerrain, NearestInCellByFilterAndReach) {
  struct Case {
    const char* what;
    RVector p;
    u32 filter;
    int tri;
    f32 distance;
  } cases[] = {
      {"floor under the point", V(100, 100, 100), POLY_FILTER_GROUND, 0, 100.0f},
      {"below the floor: negative distance", V(100, -50, 100), POLY_FILTER_GROUND, 0, -50.0f},
      {"more than 2560 from every plane", V(100, 2600, 100), POLY_FILTER_GROUND, -1, TERRAIN_NO_HIT},
      {"the nearer of floor and ramp", V(1536, 300, 400), POLY_FILTER_GROUND, 2,
       (300.0f - 256.0f) * 2.0f / std::sqrt(5.0f)},
      {"filter by equality: floor only", V(1536, 300, 400), 0x11, 0, 300.0f},
      {"filter 15 tests the low bits", V(1536, 300, 400), POLY_FILTER_SURFACE, 2,
       (300.0f - 256.0f) * 2.0f / std::sqrt(5.0f)},
      {"no triangle of material 5", V(1536, 300, 400), 5, -1, TERRAIN_NO_HIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f32 d = 0.0f;
    EXPECT_EQ(terrain.NearestInCell(c.p, &d, c.filter), c.tri < 0 ? nullptr : Tri(c.tri));
    EXPECT_NEAR(d, c.distance, 1e-2f);
  }
}

TEST_F(RampTerrain, RaysInTheCellAndOverAllTriangles) {
  const RVector down = V(0, -1, 0);
  f32 t = 0.0f;
  // From above: the ramp (256 high) is met before the floor.
  EXPECT_EQ(terrain.RayCell(V(1536, 1000, 400), down, &t, POLY_FILTER_GROUND), Tri(2));
  EXPECT_FLOAT_EQ(t, 744.0f);
  EXPECT_EQ(terrain.RayAll(V(1536, 1000, 400), down, &t, POLY_FILTER_GROUND), Tri(2));
  EXPECT_FLOAT_EQ(t, 744.0f);
  // From below the floor: both hits lie behind the origin. The cell ray
  // keeps the smallest |t| (the floor), the ray over all triangles the
  // smallest signed t (the ramp, further behind).
  EXPECT_EQ(terrain.RayCell(V(1536, -100, 400), down, &t, POLY_FILTER_GROUND), Tri(0));
  EXPECT_FLOAT_EQ(t, -100.0f);
  EXPECT_EQ(terrain.RayAll(V(1536, -100, 400), down, &t, POLY_FILTER_GROUND), Tri(2));
  EXPECT_FLOAT_EQ(t, -356.0f);
  // One-sided: a ray going up meets only back faces.
  EXPECT_EQ(terrain.RayCell(V(1536, -100, 400), V(0, 1, 0), &t, POLY_FILTER_GROUND), nullptr);
  EXPECT_EQ(t, TERRAIN_NO_HIT);
  // The filter applies.
  EXPECT_EQ(terrain.RayAll(V(1536, 1000, 400), down, &t, 0x11), Tri(0));
  EXPECT_FLOAT_EQ(t, 1000.0f);
  EXPECT_EQ(terrain.RayCell(V(-500, 1000, 512), down, &t, POLY_FILTER_GROUND), nullptr);
  EXPECT_EQ(t, TERRAIN_NO_HIT);
}

TEST_F(RampTerrain, GatheringAddsEachCellAndTriangleOnce) {
  struct Case {
    const char* what;
    RVector start, end;
    u32 cells, triangles;
  } cases[] = {
      // Cells of 512: (0, 0) holds the floor's first triangle only, (1, 0)
      // that and the ramp's first (touching x 1024), (2, 0) and (3, 0) all four.
      {"start equal to end: the end's cell", V(100, 0, 100), V(100, 0, 100), 1, 1},
      {"200 units: the end's cell, not the start's", V(600, 0, 100), V(400, 0, 100), 1, 1},
      {"600 units: samples at 0 and 256, then the end", V(100, 0, 100), V(700, 0, 100), 2, 2},
      {"across the ramp every 256 units", V(100, 0, 300), V(2000, 0, 300), 4, 4},
      {"outside the grid gathers nothing", V(-900, 0, -900), V(-800, 0, -900), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CollisionList::Clear();
    EXPECT_EQ(terrain.CollectSegment(c.start, c.end), c.triangles);
    EXPECT_EQ(CollisionList::VisitedCount(), c.cells);
    // Again without clearing: nothing more.
    EXPECT_EQ(terrain.CollectSegment(c.start, c.end), c.triangles);
    EXPECT_EQ(CollisionList::VisitedCount(), c.cells);
  }
  CollisionList::Clear();
  const RVector points[3] = {V(100, 0, 100), V(1600, 0, 100), V(110, 0, 110)};  // cells (0, 0), (3, 0), (0, 0)
  EXPECT_EQ(terrain.CollectPoints(points, 3), 4u);
  EXPECT_EQ(CollisionList::VisitedCount(), 2u);
  EXPECT_EQ(terrain.CollectPoints(points, 0), 4u);
  EXPECT_EQ(terrain.CollectPoints(points, -1), 4u);
  // The list's capacity outlives a clear.
  CollisionList::Clear();
  EXPECT_EQ(CollisionList::Count(), 0u);
  EXPECT_GE(CollisionList::Capacity(), 256u);
  EXPECT_GE(CollisionList::VisitedCapacity(), 16u);
}

TEST_F(RampTerrain, RayHitWorksOnTheGatheredList) {
  CollisionList::Clear();
  f32 t = 0.0f;
  EXPECT_EQ(RTerrain::RayHit(V(1536, 1000, 400), V(0, -1, 0), &t), nullptr);  // empty list
  EXPECT_EQ(t, TERRAIN_NO_HIT);
  terrain.CollectSegment(V(1536, 0, 400), V(1536, 0, 400));
  ASSERT_EQ(CollisionList::Count(), 4u);
  EXPECT_EQ(RTerrain::RayHit(V(1536, 1000, 400), V(0, -1, 0), &t), Tri(2));
  EXPECT_FLOAT_EQ(t, 744.0f);
  // Just below the ramp's surface the ramp lies 6 units behind the origin
  // and the floor 250 ahead: the smaller |t| wins.
  EXPECT_EQ(RTerrain::RayHit(V(1536, 250, 400), V(0, -1, 0), &t), Tri(2));
  EXPECT_FLOAT_EQ(t, -6.0f);
  // Further below it the floor, 100 ahead, is nearer than the ramp 156 behind.
  EXPECT_EQ(RTerrain::RayHit(V(1536, 100, 400), V(0, -1, 0), &t), Tri(0));
  EXPECT_FLOAT_EQ(t, 100.0f);
  // Facing away (normal . direction > 0): skipped.
  EXPECT_EQ(RTerrain::RayHit(V(1536, -100, 400), V(0, 1, 0), &t), nullptr);
  // Another caller's triangles go on the same list, once.
  RPolyColl own = *Tri(0);
  EXPECT_TRUE(CollisionList::Add(&own));
  EXPECT_FALSE(CollisionList::Add(&own));
  EXPECT_EQ(CollisionList::Count(), 5u);
  CollisionList::Clear();
}

TEST(RTerrain, ColoursAndMaterialsByVersion) {
  TempDir tmp;
  // Triangles side by side along X, one a cell.
  const std::string list =
      "shift 8\n"
      "0 0 0    0 0 100    100 0 0      0x80336699 0\n"     // material byte 0
      "300 0 0  300 0 100  400 0 0      0xC0123456 1\n"     // colour kept
      "600 0 0  600 0 100  700 0 0      0x00FFFFFF 2\n"     // white
      "900 0 0  900 0 100  1000 0 0     0x00000000 3\n";
  struct Adjust {
    int brightness, contrast, saturation;
  } adjusts[] = {{0, 0, 0}, {20, -30, 40}, {-128, 127, -100}};
  for (u32 version : {0u, 1u, 2u, 7u}) {
    const std::string file = MakeTerrain(tmp, "v" + std::to_string(version), list, "--version " + std::to_string(version));
    ASSERT_FALSE(file.empty());
    for (const Adjust& a : adjusts) {
      SCOPED_TRACE("version " + std::to_string(version) + " adjust " + std::to_string(a.brightness));
      RTerrain t;
      ASSERT_EQ(t.Load(file.c_str(), a.brightness, a.contrast, a.saturation), 1);
      const RPolyColl* p = t.GetTriangles();
      // Old files read a 0 byte as 16; from version 2 the word stays 0.
      EXPECT_EQ(p[0].material, version < 2 ? 16 : 0);
      EXPECT_EQ(p[0].colour, ExpectedColour(0x80336699, a.brightness, a.contrast, a.saturation));
      EXPECT_EQ(p[1].material, 1);
      EXPECT_EQ(p[1].colour, 0xC0123456u);  // stored colour, top byte and all
      EXPECT_EQ(p[2].colour, ExpectedColour(0x00FFFFFF, a.brightness, a.contrast, a.saturation));
      EXPECT_EQ(p[3].material, 3);
    }
  }
  // White, unadjusted: top byte 127. Material 16 passes 0xFF0 and is never
  // hit by RayHit (low bits 0); neither is material 3.
  RTerrain t;
  ASSERT_EQ(t.Load(("host:" + tmp.At("v1.rt")).c_str(), 0, 0, 0), 1);
  EXPECT_EQ(t.GetTriangles()[2].colour, 0x7FFFFFFFu);
  f32 d;
  EXPECT_EQ(t.NearestInCell(V(20, 50, 20), &d, POLY_FILTER_GROUND), t.GetTriangles());
  EXPECT_EQ(t.NearestInCell(V(20, 50, 20), &d, POLY_FILTER_SURFACE), nullptr);
  CollisionList::Clear();
  EXPECT_EQ(t.CollectSegment(V(20, 0, 20), V(920, 0, 20)), 4u);
  EXPECT_EQ(RTerrain::RayHit(V(20, 50, 20), V(0, -1, 0), &d), nullptr);     // material 16
  EXPECT_EQ(RTerrain::RayHit(V(920, 50, 20), V(0, -1, 0), &d), nullptr);    // material 3
  EXPECT_EQ(RTerrain::RayHit(V(620, 50, 20), V(0, -1, 0), &d), t.GetTriangles() + 2);
  CollisionList::Clear();
}

// The rows as run-length words: "2 5 7 -3 1 9" over six cells.
TEST(RTerrain, RunLengthRowsAndTheirCells) {
  TempDir tmp;
  std::string list = "shift 12\n";
  for (int i = 0; i < 10; ++i) list += "0 0 0  0 0 10  10 0 0\n";
  const std::string table = MakeTerrain(tmp, "row", list + "cells 6 1\nrow 0 2 5 7 -3 1 9\n");
  // The same row in a grid too large for a cell table (65535 x 65 cells),
  // whose queries walk the row.
  const std::string walked =
      MakeTerrain(tmp, "walked", list + "cells 65535 65\nrow 0 2 5 7 -3 1 9 0\nrow 64 0\n");
  ASSERT_FALSE(table.empty());
  ASSERT_FALSE(walked.empty());
  for (const std::string& file : {table, walked}) {
    SCOPED_TRACE(file);
    RTerrain t;
    ASSERT_EQ(t.Load(file.c_str(), 0, 0, 0), 1);
    EXPECT_EQ(t.HasCellTable(), file == table);
    struct Cell {
      s32 column;
      std::vector<s16> indices;
    } cells[] = {{0, {5, 7}}, {1, {}}, {2, {}}, {3, {}}, {4, {9}}, {5, {}}};
    for (const Cell& c : cells) {
      SCOPED_TRACE(c.column);
      const s16* list = nullptr;
      u32 n = 99;
      const RPolyColl* tris = t.GetCell(V(c.column * 4096.0f + 1.0f, 0, 1.0f), &list, &n);
      ASSERT_EQ(n, c.indices.size());
      EXPECT_EQ(tris != nullptr, !c.indices.empty());
      for (u32 i = 0; i < n; ++i) {
        const s16* at = list + i;
        EXPECT_EQ(t.NextPoly(&at), t.GetTriangles() + c.indices[i]);
        EXPECT_EQ(at, list + i + 1);
      }
    }
    const s16* row = t.GetRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[5], 9);
  }
}

// Rows whose last run stops short of the row's end without a 0 word: a
// file on disk keeps its rows in its own block, each row ended in the place
// of the next row's count word (the last one's, of the triangle count); an
// archive's entry is copied first and read the same way. Both give the same
// cells, with and without a cell table.
TEST(RTerrain, RowsEndAlikeReadInPlaceOrCopiedFromAnArchive) {
  TempDir tmp;
  std::string list = "shift 12\n";
  for (int i = 0; i < 10; ++i) list += "0 0 0  0 0 10  10 0 0\n";
  const std::string rows = "row 0 2 5 7 -3 1 9\nrow 1 -1 1 3\nrow 2 1 8\n";
  const std::string table = MakeTerrain(tmp, "table", list + "cells 6 3\n" + rows);
  const std::string walked = MakeTerrain(tmp, "walked", list + "cells 65535 65\n" + rows + "row 64 0\n");
  ASSERT_FALSE(table.empty());
  ASSERT_FALSE(walked.empty());
  PakWriter pak;
  for (const char* name : {"table", "walked"}) {
    std::ifstream in(tmp.At(std::string(name) + ".rt"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(pak.Add((std::string("/") + name + ".rt").c_str(), bytes.data(), static_cast<u32>(bytes.size())));
  }
  std::vector<u8> image;
  ASSERT_TRUE(pak.Build(image));
  tmp.Write("Terrains.pak", image);
  const DataRootScope root(tmp.path);
  ASSERT_NE(PakDAT::Mount("Terrains"), nullptr);
  struct Cell {
    s32 column, row;
    std::vector<s16> indices;
  } cells[] = {{0, 0, {5, 7}}, {3, 0, {}}, {4, 0, {9}}, {5, 0, {}}, {0, 1, {}},
               {1, 1, {3}},    {2, 1, {}}, {0, 2, {8}}, {1, 2, {}}};
  for (const std::string& file : {table, walked, std::string("/table.rt"), std::string("/walked.rt")}) {
    SCOPED_TRACE(file);
    RTerrain t;
    LogRecorder log;
    ASSERT_EQ(t.Load(file.c_str(), 0, 0, 0), 1) << (log.records().empty() ? "" : log.records()[0].text);
    EXPECT_EQ(t.HasCellTable(), file.find("table") != std::string::npos);
    for (const Cell& c : cells) {
      SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
      const s16* at = nullptr;
      u32 n = 99;
      t.GetCell(V(c.column * 4096.0f + 1.0f, 0, c.row * 4096.0f + 1.0f), &at, &n);
      ASSERT_EQ(n, c.indices.size());
      for (u32 i = 0; i < n; ++i) EXPECT_EQ(at[i], c.indices[i]);
    }
    EXPECT_EQ(t.GetRow(2)[2], 0);
  }
  PakDAT::UnmountAll();
}

// terrainc writes empty runs as negative words and ends a row that does not
// reach its last cell with a 0 word.
TEST(RTerrain, TerraincRowsAreRunLengthCoded) {
  TempDir tmp;
  const std::string file = MakeTerrain(tmp, "runs",
                                       "shift 8\n"
                                       "0 0 0      0 0 10     10 0 0\n"        // cell (0, 0)
                                       "600 0 300  600 0 310  610 0 300\n"     // cell (2, 1)
                                       "1300 0 0   1300 0 10  1310 0 0\n");    // cell (5, 0)
  ASSERT_FALSE(file.empty());
  RTerrain t;
  ASSERT_EQ(t.Load(file.c_str(), 0, 0, 0), 1);
  ASSERT_EQ(t.GetCellsX(), 6);
  ASSERT_EQ(t.GetCellsZ(), 2);
  const std::vector<s16> row0 = {1, 0, -4, 1, 2, 0};  // cell, four empty, cell (covers the row), appended 0
  const std::vector<s16> row1 = {-2, 1, 1, 0};        // two empty, cell, ended by 0
  const s16* r0 = t.GetRow(0);
  const s16* r1 = t.GetRow(1);
  EXPECT_EQ(std::vector<s16>(r0, r0 + row0.size()), row0);
  EXPECT_EQ(std::vector<s16>(r1, r1 + row1.size()), row1);
}

TEST(RTerrain, TerraincRefusesWhatTheFormatCannotHold) {
  TempDir tmp;
  struct Case {
    const char* what;
    std::string args;
    std::string text;
    const char* message;
  } cases[] = {
      {"a cell naming triangle 32768", "--grid 129 128 64 --shift 6", "", "cells name only triangles 0 to 32767"},
      {"a material byte above 255", "--version 1", "0 0 0  0 0 10  10 0 0  0 256\n", "does not fit the byte"},
      {"a grid too fine", "--shift 0", "0 0 0  0 0 70000  70000 0 0\n", "choose a larger --shift"},
      {"a bad line", "", "0 0 0  0 0 10\n", "line 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string input;
    if (!c.text.empty()) {
      tmp.WriteText("in.txt", c.text);
      input = " '" + tmp.At("in.txt") + "'";
    }
    const ToolRun r = RunTool("terrainc " + c.args + " -o '" + tmp.At("out.rt") + "'" + input);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(tmp.Exists("out.rt"));
  }
  // The largest grid whose triangles cells can all name.
  const ToolRun ok = RunTool("terrainc --grid 128 128 64 --shift 6 -o '" + tmp.At("out.rt") + "'");
  EXPECT_EQ(ok.code, 0) << ok.out;
}

TEST(RTerrain, ObjFloorLiesWhereTheSceneDoes) {
  RTerrain t;
  ASSERT_EQ(t.Load(Fixture("floor.rt").c_str(), 0, 0, 0), 1);
  ASSERT_EQ(t.GetTriangleCount(), 2);
  f32 h = 1.0f;
  // OBJ z is negated as scenec negates it: the floor covers z 0 to 2048.
  EXPECT_NE(t.GetHeight(V(1000, 10, 1000), &h), nullptr);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(t.GetHeight(V(1000, 10, -1000), &h), nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(t.GetTriangles()[i].normal.y, 1.0f);
    EXPECT_EQ(t.GetTriangles()[i].colour & 0xFFFFFF, 0x00FF00u);  // Kd 0 1 0
  }
}

TEST(RTerrain, GeneratedGridsHoldAtMost16TrianglesACell) {
  RTerrain t;
  ASSERT_EQ(t.Load(Fixture("wave.rt").c_str(), 0, 0, 0), 1);
  EXPECT_EQ(t.GetTriangleCount(), 32768);
  u32 most = 0;
  for (s32 z = 0; z < t.GetCellsZ(); ++z)
    for (s32 x = 0; x < t.GetCellsX(); ++x) {
      u32 n = 0;
      const s16* list;
      t.GetCell(V(x * 64.0f + 32.0f, 0, z * 64.0f + 32.0f), &list, &n);
      most = n > most ? n : most;
    }
  EXPECT_LE(most, 16u);
  // Every point of the grid finds its height.
  for (f32 x = 0.5f; x < 8192.0f; x += 97.3f) {
    f32 h;
    EXPECT_NE(t.GetHeight(V(x, 1000.0f, 8191.0f - x), &h), nullptr) << x;
  }
}

// The loader prepares triangles in groups of eight and four and the rest
// one by one: each must come out as RPolyColl::Prepare makes it alone, with
// its own material and colour (runs of one colour, a kept colour between).
TEST(RTerrain, LoadedTrianglesEqualThosePreparedAlone) {
  const auto Colour = [](int i) -> u32 { return i % 3 == 2 ? 0x00FFFFFFu : i < 6 ? 0x12345678u : 0x80336699u; };
  const auto Material = [](int i) { return i % 5 == 1 ? 1 : 7; };
  TempDir tmp;
  std::string list = "shift 10\n";
  // 13 triangles (8 + 4 + 1) of unrelated shapes, some steep, one upside down.
  const f32 v[13][9] = {
      {0, 0, 0, 0, 0, 100, 100, 0, 0},          {10, 5, 10, 20, 300, 900, 700, -40, 33},
      {1, 2, 3, 4, 5, 600, 700, 8, 9},          {500, 10, 500, 400, -20, 800, 900, 30, 450},
      {0.5f, 0, 0.25f, 0.5f, 1, 900, 800, 2, 0}, {33, 44, 55, 66, 77, 88, 99, 11, 22},
      {0, 0, 0, 100, 0, 0, 0, 0, 100},          {250, 1000, 250, 260, -1000, 900, 990, 0, 260},
      {7, 7, 7, 8, 9, 900, 1000, 3, 2},         {100, 0, 100, 100, 50, 200, 200, 100, 100},
      {3, 1, 4, 1, 5, 9, 2, 6, 5},              {900, 0, 900, 950, 10, 1000, 1000, 20, 950},
      {12, 0.1f, 500, 13, 0.2f, 700, 600, 0.3f, 501},
  };
  char line[256];
  for (const auto& t : v) {
    const int i = static_cast<int>(&t - v);
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g 0x%08X %d\n", t[0], t[1],
                  t[2], t[3], t[4], t[5], t[6], t[7], t[8], Colour(i), Material(i));
    list += line;
  }
  const std::string file = MakeTerrain(tmp, "shapes", list);
  ASSERT_FALSE(file.empty());
  RTerrain terrain;
  ASSERT_EQ(terrain.Load(file.c_str(), 10, 20, 30), 1);
  ASSERT_EQ(terrain.GetTriangleCount(), 13);
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    RPolyColl alone;
    alone.A.Set(v[i][0], v[i][1], v[i][2]);
    alone.B.Set(v[i][3], v[i][4], v[i][5]);
    alone.C.Set(v[i][6], v[i][7], v[i][8]);
    alone.Prepare();
    const RPolyColl& loaded = terrain.GetTriangles()[i];
    EXPECT_EQ(std::memcmp(&loaded.normal, &alone.normal, 31 * sizeof(f32)), 0);
    EXPECT_EQ(loaded.material, Material(i));
    EXPECT_EQ(loaded.colour, Material(i) == 1 ? Colour(i) : ExpectedColour(Colour(i), 10, 20, 30));
  }
  // The same over the wave's 32768 triangles, whose rounding differs from
  // triangle to triangle.
  RTerrain wave;
  ASSERT_EQ(wave.Load(Fixture("wave.rt").c_str(), 0, 0, 0), 1);
  int differ = 0;
  for (int i = 0; i < wave.GetTriangleCount(); ++i) {
    const RPolyColl& loaded = wave.GetTriangles()[i];
    RPolyColl alone = loaded;
    alone.Prepare();
    differ += std::memcmp(&loaded.normal, &alone.normal, 31 * sizeof(f32)) != 0;
  }
  EXPECT_EQ(differ, 0);
}

// The triangles are prepared when a query first reaches their cell. Four
// threads walk every cell at once, each in its own order, and every
// triangle a cell hands out must already be the one prepared alone
// (vertices, normal, edges, material and adjusted colour), in old and new
// records, in whole groups of eight and in the last short one; an archive's
// terrain still answers once the archive is gone.
TEST(RTerrain, TrianglesPreparedOnFirstQueryFromAnyThread) {
  TempDir tmp;
  // 29 triangles of version 1 (41-byte records) in a 4 x 4 grid of 256-unit
  // cells, each leaning its own way, several to a cell.
  std::string list = "version 1\nshift 8\n";
  char line[256];
  for (int i = 0; i < 29; ++i) {
    const f32 x = static_cast<f32>((i * 37) % 900) + 10.0f, z = static_cast<f32>((i * 53) % 900) + 10.0f;
    std::snprintf(line, sizeof line, "%g %g %g  %g %g %g  %g %g %g  0x%08X %d\n", x, i * 0.7f, z, x, i * 1.3f + 5.0f,
                  z + 60.0f + i, x + 70.0f - i, -3.0f * i, z, 0x10203040u * (i + 1), i % 5 == 0 ? 1 : 0x10 + i);
    list += line;
  }
  const std::string small = MakeTerrain(tmp, "small", list);
  ASSERT_FALSE(small.empty());
  {
    PakWriter pak;
    std::ifstream in(tmp.At("small.rt"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(pak.Add("/small.rt", bytes.data(), static_cast<u32>(bytes.size())));
    std::vector<u8> image;
    ASSERT_TRUE(pak.Build(image));
    tmp.Write("Small.pak", image);
  }
  const DataRootScope root(tmp.path);
  const std::string sources[] = {Fixture("wave.rt"), small, "/small.rt"};
  for (const std::string& file : sources) {
    SCOPED_TRACE(file);
    const bool archive = file[0] == '/';
    if (archive) {
      ASSERT_NE(PakDAT::Mount("Small"), nullptr);
    }
    RTerrain reference, t;
    ASSERT_EQ(reference.Load(file.c_str(), 10, -20, 30), 1);
    ASSERT_EQ(t.Load(file.c_str(), 10, -20, 30), 1);
    if (archive) PakDAT::UnmountAll();
    // Each reference triangle prepared alone from its own vertices.
    const u32 count = reference.GetTriangleCount();
    std::vector<RPolyColl> alone(reference.GetTriangles(), reference.GetTriangles() + count);
    for (RPolyColl& p : alone) p.Prepare();
    auto same = [&](const RPolyColl& a, u32 i) {
      const RPolyColl& b = alone[i];
      const RPolyColl& r = reference.GetTriangles()[i];
      return std::memcmp(&a.normal, &b.normal, 31 * sizeof(f32)) == 0 && a.material == r.material &&
             a.colour == r.colour;
    };
    const u32 cellsX = t.GetCellsX(), cellsZ = t.GetCellsZ(), cells = cellsX * cellsZ;
    const f32 side = static_cast<f32>(1u << (t.GetShift() & 31));
    std::atomic<u32> wrong{0}, seen{0};
    std::vector<std::thread> threads;
    for (u32 k = 0; k < 4; ++k) {
      threads.emplace_back([&, k] {
        // Thread k starts a quarter further on and walks backwards when odd.
        for (u32 j = 0; j < cells; ++j) {
          const u32 step = (k & 1) ? cells - 1 - j : j;
          const u32 c = (step + k * (cells / 4)) % cells;
          const RVector p = V(-t.GetOffsetX() + (static_cast<f32>(c % cellsX) + 0.5f) * side, 0,
                              -t.GetOffsetZ() + (static_cast<f32>(c / cellsX) + 0.5f) * side);
          const s16* at = nullptr;
          u32 n = 0;
          const RPolyColl* tris = t.GetCell(p, &at, &n);
          for (u32 i = 0; i < n; ++i) wrong += !same(tris[at[i]], static_cast<u32>(at[i]));
          seen += n;
        }
      });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_GT(seen.load(), count);
    EXPECT_EQ(wrong.load(), 0u);
    // Every triangle, those reached by no cell query too.
    u32 differ = 0;
    for (u32 i = 0; i < count; ++i) differ += !same(t.GetTriangles()[i], i);
    EXPECT_EQ(differ, 0u);
    // Queries answer as on the fully prepared terrain.
    for (u32 c = 0; c < cells; c += 3) {
      const RVector p = V(-t.GetOffsetX() + (static_cast<f32>(c % cellsX) + 0.3f) * side, 40.0f,
                          -t.GetOffsetZ() + (static_cast<f32>(c / cellsX) + 0.6f) * side);
      f32 h1 = 0, h2 = 0;
      const RPolyColl* g1 = t.GetHeight(p, &h1);
      const RPolyColl* g2 = reference.GetHeight(p, &h2);
      EXPECT_EQ(g1 ? g1 - t.GetTriangles() : -1, g2 ? g2 - reference.GetTriangles() : -1) << c;
      EXPECT_EQ(h1, h2);
    }
  }
}

// The operations on one triangle, on a tilted one away from the origin.
TEST(RTerrain, TriangleOperations) {
  RPolyColl t;
  t.A = V(100, 10, 100);
  t.B = V(100, 10, 300);
  t.C = V(300, 110, 100);  // rises 100 over 200 along X
  t.Prepare();
  const f32 s5 = std::sqrt(5.0f);
  EXPECT_NEAR(t.normal.x, -1.0f / s5, 1e-6f);
  EXPECT_NEAR(t.normal.y, 2.0f / s5, 1e-6f);
  EXPECT_NEAR(t.normal.z, 0.0f, 1e-6f);
  EXPECT_NEAR(t.planeDist, RVector::Dot(t.normal, t.A), 1e-3f);
  // Edge directions A-B, C-A, B-C; their normals point out of the triangle.
  EXPECT_NEAR(t.edge[0].z, -1.0f, 1e-6f);
  EXPECT_NEAR(t.edge[1].x, 2.0f / s5, 1e-6f);
  const RVector inside = V(150, 40, 150);
  for (int k = 0; k < 3; ++k) {
    const RVector& from = k == 2 ? t.B : t.A;
    EXPECT_LT((inside.x - from.x) * t.edgeNormal[k].x + (inside.y - from.y) * t.edgeNormal[k].y +
                  (inside.z - from.z) * t.edgeNormal[k].z,
              0.0f)
        << k;
  }
  // ComputePlane and PrepareEdges agree with Prepare.
  RPolyColl plane = t;
  plane.normal = V(0, 0, 0);
  plane.ComputePlane();
  EXPECT_NEAR(plane.normal.x, t.normal.x, 1e-6f);
  EXPECT_NEAR(plane.planeDist, t.planeDist, 1e-3f);
  RPolyColl edges = t;
  for (RVector& e : edges.edgeNormal) e = V(0, 0, 0);
  edges.PrepareEdges();
  EXPECT_EQ(std::memcmp(edges.edgeNormal, t.edgeNormal, sizeof t.edgeNormal), 0);

  struct Case {
    const char* what;
    RVector p;
    bool near, below;
    f32 d;
  } cases[] = {
      {"above the middle", V(150, 100, 150), true, false, (100 - 35) * 2 / s5},
      {"below the middle", V(150, 0, 150), true, true, (0 - 35) * 2 / s5},
      {"on the plane", V(150, 35, 150), true, true, 0},
      // Along the normal from the surface point (150, 35, 150).
      {"2559 away", V(150 - 2559 / s5, 35 + 2559 * 2 / s5, 150), true, false, 2559},
      {"2561 away", V(150 - 2561 / s5, 35 + 2561 * 2 / s5, 150), false, false, 2561},
      {"2559 below", V(150 + 2559 / s5, 35 - 2559 * 2 / s5, 150), true, true, -2559},
      {"outside edge A-B", V(90, 5, 150), false, false, 0},  // on the plane, past the edge
      {"outside edge B-C", V(280, 100, 280), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f32 d = 1e9f, e = 1e9f;
    EXPECT_EQ(t.IsNear(c.p, &d), c.near);
    EXPECT_EQ(t.IsBelow(c.p, &e), c.below);
    EXPECT_EQ(d, e);  // written either way
    if (c.near || c.d != 0) {
      EXPECT_NEAR(d, c.d, 0.05f);
    }
  }
  struct Xz {
    f32 x, z;
    bool inside;
  } points[] = {{150, 150, true}, {100, 100, true}, {100, 300, true}, {200, 200, true},
                {201, 201, false}, {99, 150, false}, {150, 99, false}};
  for (const Xz& q : points) EXPECT_EQ(t.ContainsXZ(q.x, q.z), q.inside) << q.x << " " << q.z;
  EXPECT_NEAR(t.HeightAt(200, 150), 60.0f, 1e-3f);
  EXPECT_NEAR(t.HeightAt(100, 1000), 10.0f, 1e-3f);  // the plane, past the triangle
  f32 hit = 0.0f;
  EXPECT_TRUE(t.RayTest(V(150, 500, 150), V(0, -1, 0), &hit));
  EXPECT_NEAR(hit, 465.0f, 1e-2f);
  EXPECT_FALSE(t.RayTest(V(150, 500, 150), V(0, 1, 0), &hit));  // from behind
}

// ---------------------------------------------------------------------------
// Hostile and cut files.

TEST(RTerrain, HostileFilesAreRefusedWithTheirReason) {
  TempDir tmp;
  const std::string two = "shift 8\n0 0 0  0 0 10  10 0 0\n0 0 0  0 0 10  10 0 0\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"wrong signature", two + "signature Xtsk\n", "wrong signature"},
      {"an index at the count", two + "row 0 1 2\n", "row 0, column 0 names triangle 2 of 2"},
      {"a negative index", two + "row 0 2 0 -7\n", "names triangle -7 of 2"},
      {"a cell running past its row", two + "row 0 3 0 1\n", "3 indices run past the row's 3 words"},
      {"empty cells past the row", two + "row 0 -2\n", "a run of 2 empty cells from column 0 passes the row's 1 cells"},
      {"a cell past the row", two + "row 0 1 0 1 1\n", "word 2 lies past the row's 1 cells"},
      {"more triangles than bytes", two + "count 3\n", "3 triangles need 126 bytes, 84 remain"},
      {"a row longer than the file", two + "rowcount 0 5000\n", "cut short in row 0"},
      {"more rows than bytes", two + "cells 1 60000\n", "60000 rows need at least"},
      {"a cut record", two + "trim 1\n", "cut short in triangle 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = MakeTerrain(tmp, "bad", c.text);
    ASSERT_FALSE(file.empty());
    RTerrain t;
    LogRecorder log;
    EXPECT_EQ(t.Load(file.c_str(), 0, 0, 0), 0);
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_EQ(t.GetTriangleCount(), 0);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].severity, 'E');
    EXPECT_NE(log.records()[0].text.find(file + ": "), std::string::npos) << log.records()[0].text;
    EXPECT_NE(log.records()[0].text.find(c.message), std::string::npos) << log.records()[0].text;
  }
  LogRecorder log;
  RTerrain t;
  EXPECT_EQ(t.Load(("host:" + tmp.At("missing.rt")).c_str(), 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("missing.rt: cannot open the terrain file", 'E'));
  EXPECT_EQ(t.Load(nullptr, 0, 0, 0), 0);
}

// A valid file cut after every byte: each cut is refused, naming the field
// that the file ends in.
TEST(RTerrain, EveryTruncationIsRefusedNamingItsField) {
  TempDir tmp;
  const std::string file = MakeTerrain(tmp, "whole",
                                       "shift 8\n"
                                       "0 0 0      0 0 10     10 0 0\n"
                                       "600 0 300  600 0 310  610 0 300\n",
                                       "--version 1");
  ASSERT_FALSE(file.empty());
  const std::vector<u8> bytes = tmp.Read("whole.rt");
  // Layout: header 22, row 0 (2 + 2 * 3: 1 0 0), row 1 (2 + 2 * 3: -2 1 1),
  // count 2, two records of 41 bytes. Each field: the cuts below its end.
  ASSERT_EQ(bytes.size(), 22u + 8u + 8u + 2u + 82u);
  struct Field {
    u32 end;
    const char* message;
  } fields[] = {{4, "cut short in the signature"},       {8, "header's version"},
                {10, "header's cellsX"},                 {12, "header's cellsZ"},
                {14, "header's shift"},                  {18, "header's offsetX"},
                {22, "header's offsetZ"},                {28, "2 rows need at least 6 bytes"},
                {30, "cut short in row 0: 3 words"},     {32, "cut short in row 1's word count"},
                {38, "cut short in row 1: 3 words"},     {40, "cut short in the triangle count"},
                {81, "cut short in triangle 0"},         {122, "cut short in triangle 1"}};
  u32 field = 0;
  for (u32 cut = 0; cut < bytes.size(); ++cut) {
    while (cut >= fields[field].end) ++field;
    SCOPED_TRACE(cut);
    if (cut == 0) {
      tmp.Write("cut.rt", {});
    } else {
      tmp.Write("cut.rt", std::vector<u8>(bytes.begin(), bytes.begin() + cut));
    }
    RTerrain t;
    LogRecorder log;
    EXPECT_EQ(t.Load(("host:" + tmp.At("cut.rt")).c_str(), 0, 0, 0), 0);
    EXPECT_FALSE(t.IsLoaded());
    ASSERT_EQ(log.records().size(), 1u);
    const std::string& text = log.records()[0].text;
    EXPECT_NE(text.find("cut.rt: "), std::string::npos) << text;
    if (cut > 0) {
      EXPECT_NE(text.find(fields[field].message), std::string::npos) << text;
    }
  }
}

// The cells of a file decoded here from its bytes: per cell (row by row)
// its index list, empty for an empty cell.
std::vector<std::vector<s16>> DecodeCells(const std::vector<u8>& bytes) {
  auto word = [&](size_t at) { return static_cast<s16>(bytes[at] | (bytes[at + 1] << 8)); };
  const u32 cellsX = static_cast<u16>(word(8)), cellsZ = static_cast<u16>(word(10));
  std::vector<std::vector<s16>> cells(static_cast<size_t>(cellsX) * cellsZ);
  size_t at = 22;
  for (u32 z = 0; z < cellsZ; ++z) {
    const u32 n = static_cast<u16>(word(at));
    const size_t end = at + 2 + 2 * n;
    u32 x = 0;
    for (size_t w = at + 2; w < end && word(w) != 0;) {
      const s16 v = word(w);
      if (v < 0) {
        x += static_cast<u32>(-v);
        w += 2;
        continue;
      }
      for (s16 k = 1; k <= v; ++k) cells[z * cellsX + x].push_back(word(w + 2 * k));
      w += 2 * (1 + v);
      ++x;
    }
    at = end;
  }
  return cells;
}

// A grid of cols x rows cells of 256 units, one small triangle inside each
// cell but those where (x + z) % holeEvery == 1 (no holes for 0).
std::string CellTriangles(int cols, int rows, int holeEvery) {
  std::string text = "shift 8\noffset 0 0\n";
  for (int z = 0; z < rows; ++z)
    for (int x = 0; x < cols; ++x) {
      if (holeEvery && (x + z) % holeEvery == 1) continue;
      const int x0 = x * 256 + 100, z0 = z * 256 + 100;
      text += std::to_string(x0) + " 0 " + std::to_string(z0) + "  " + std::to_string(x0) + " 0 " +
              std::to_string(z0 + 20) + "  " + std::to_string(x0 + 20) + " 0 " + std::to_string(z0) + "\n";
    }
  return text;
}

// Every cell of a file gives the list its row's words give it: full rows
// and rows with empty runs, in groups of rows and in the rows after the last
// whole group, read from disk in pieces or copied from an archive.
TEST(RTerrain, EveryCellListsWhatItsRowSays) {
  TempDir tmp;
  const std::string holes = MakeTerrain(tmp, "holes", CellTriangles(7, 11, 3));
  const std::string full = MakeTerrain(tmp, "full", CellTriangles(5, 6, 0));
  ASSERT_FALSE(holes.empty());
  ASSERT_FALSE(full.empty());
  const std::string wave = std::string(DVK_FIXTURE_DIR) + "/terrain/wave.rt";
  PakWriter pak;
  struct File {
    std::string name;  // the host name loaded
    std::string path;  // its bytes
  };
  std::vector<File> files = {{holes, tmp.At("holes.rt")}, {full, tmp.At("full.rt")}, {"host:" + wave, wave}};
  for (const char* name : {"holes", "wave"}) {
    const std::string path = std::string(name) == "wave" ? wave : tmp.At(std::string(name) + ".rt");
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << path;
    ASSERT_TRUE(pak.Add((std::string("/") + name + ".rt").c_str(), bytes.data(), static_cast<u32>(bytes.size())));
    files.push_back({std::string("/") + name + ".rt", path});
  }
  std::vector<u8> image;
  ASSERT_TRUE(pak.Build(image));
  tmp.Write("Terrains.pak", image);
  const DataRootScope root(tmp.path);
  ASSERT_NE(PakDAT::Mount("Terrains"), nullptr);
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    std::ifstream in(f.path, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::vector<s16>> expected = DecodeCells(bytes);
    RTerrain t;
    ASSERT_EQ(t.Load(f.name.c_str(), 0, 0, 0), 1);
    ASSERT_TRUE(t.HasCellTable());
    const u32 cellsX = t.GetCellsX(), cellsZ = t.GetCellsZ();
    ASSERT_EQ(expected.size(), static_cast<size_t>(cellsX) * cellsZ);
    const f32 side = static_cast<f32>(1u << t.GetShift());
    u32 empty = 0, mismatched = 0;
    for (u32 z = 0; z < cellsZ; ++z) {
      for (u32 x = 0; x < cellsX; ++x) {
        const s16* list = nullptr;
        u32 n = 99;
        t.GetCell(V((x + 0.5f) * side - t.GetOffsetX(), 0, (z + 0.5f) * side - t.GetOffsetZ()), &list, &n);
        const std::vector<s16>& want = expected[z * cellsX + x];
        empty += want.empty();
        if (std::vector<s16>(list, list + n) != want && ++mismatched < 5)
          ADD_FAILURE() << "cell " << x << ", " << z << ": " << n << " indices, " << want.size() << " expected";
      }
    }
    EXPECT_EQ(mismatched, 0u);
    // The hole pattern leaves empty cells in every row of the first file.
    if (f.path == tmp.At("holes.rt")) {
      EXPECT_GT(empty, cellsZ);
    }
  }
  PakDAT::UnmountAll();
}

// A damaged row is reported for itself wherever it lies among the rows
// walked together, and of two damaged rows the first; a cell listing more
// indices than there are triangles (its count word above the last index)
// is no fault.
TEST(RTerrain, AFaultIsReportedForItsRowWhereverItLies) {
  TempDir tmp;
  // Six columns, nine rows (two groups of four and one more), one triangle
  // a cell: 54 triangles.
  const std::string grid = CellTriangles(6, 9, 0);
  std::string sixty = "row 1 60";
  for (int i = 0; i < 60; ++i) sixty += " 0";
  struct Case {
    const char* what;
    std::string rows;
    const char* message;  // null: loads
  } cases[] = {
      {"an index at the count in the first row", "row 0 1 54 1 0 1 0 1 0 1 0 1 0\n",
       "row 0, column 0 names triangle 54 of 54"},
      {"a negative index in the fourth row", "row 3 1 0 1 0 1 0 1 0 2 0 -3 1 0\n",
       "row 3, column 4 names triangle -3 of 54"},
      {"a cell past the row in the fifth row", "row 4 1 0 1 0 1 0 1 0 1 0 1 0 1 0\n",
       "row 4: word 12 lies past the row's 6 cells"},
      {"an empty run past the row in the last row", "row 8 -3 1 0 -3\n",
       "row 8: a run of 3 empty cells from column 4 passes the row's 6 cells"},
      // Its indices would end on a 0 word of the next row.
      {"a cell running past its row into the next", "row 6 1 0 1 0 1 0 1 0 1 0 4 0 1\nrow 7 1 0 1 0 1 0 1 0 1 0 1 0\n",
       "row 6, column 5: 4 indices run past the row's 13 words"},
      {"a cell running past its row after an empty run", "row 8 -5 4 0 0\n",
       "row 8, column 5: 4 indices run past the row's 4 words"},
      {"an index past the count after empty runs", "row 5 -2 1 0 -2 1 60\n",
       "row 5, column 5 names triangle 60 of 54"},
      {"two damaged rows", "row 7 1 99 -5\nrow 2 -6 1 0\n", "row 2: word 1 lies past the row's 6 cells"},
      {"a cell listing triangle 0 sixty times", sixty + " -5\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = MakeTerrain(tmp, "rows", grid + c.rows);
    ASSERT_FALSE(file.empty());
    RTerrain t;
    LogRecorder log;
    if (!c.message) {
      ASSERT_EQ(t.Load(file.c_str(), 0, 0, 0), 1);
      const s16* list = nullptr;
      u32 n = 0;
      t.GetCell(V(100, 0, 256 + 100), &list, &n);
      EXPECT_EQ(n, 60u);
      t.GetCell(V(256 + 100, 0, 256 + 100), &list, &n);
      EXPECT_EQ(n, 0u);
      continue;
    }
    EXPECT_EQ(t.Load(file.c_str(), 0, 0, 0), 0);
    EXPECT_FALSE(t.IsLoaded());
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_NE(log.records()[0].text.find(c.message), std::string::npos) << log.records()[0].text;
  }
}

TEST(RTerrain, AFailedLoadLeavesTheTerrainEmptyAndALoadReplaces) {
  RTerrain t;
  ASSERT_EQ(t.Load(Fixture("ramp.rt").c_str(), 0, 0, 0), 1);
  {
    LogRecorder quiet;
    EXPECT_EQ(t.Load(Fixture("missing.rt").c_str(), 0, 0, 0), 0);
  }
  EXPECT_FALSE(t.IsLoaded());
  EXPECT_EQ(t.GetCell(V(100, 0, 100), nullptr, nullptr), nullptr);
  EXPECT_EQ(t.GetHeight(V(100, 0, 100), nullptr), nullptr);
  ASSERT_EQ(t.Load(Fixture("flat.rt").c_str(), 0, 0, 0), 1);
  EXPECT_EQ(t.GetTriangleCount(), 512);
  ASSERT_EQ(t.Load(Fixture("ramp.rt").c_str(), 0, 0, 0), 1);
  EXPECT_EQ(t.GetTriangleCount(), 4);
  t.Unload();
  EXPECT_FALSE(t.IsLoaded());
  EXPECT_EQ(t.RayAll(V(100, 100, 100), V(0, -1, 0), nullptr, POLY_FILTER_GROUND), nullptr);
}

TEST(RTerrain, TheCurrentTerrainNeverOutlivesIt) {
  SetCurrentTerrain(nullptr);
  auto a = std::make_unique<RTerrain>();
  RTerrain b;
  SetCurrentTerrain(a.get());
  EXPECT_EQ(GetCurrentTerrain(), a.get());
  ClearCurrentTerrainIf(&b);  // names another: stays
  EXPECT_EQ(GetCurrentTerrain(), a.get());
  a.reset();  // destroyed while current
  EXPECT_EQ(GetCurrentTerrain(), nullptr);
  SetCurrentTerrain(&b);
  ClearCurrentTerrainIf(&b);
  EXPECT_EQ(GetCurrentTerrain(), nullptr);
}

}  // namespace
