// terrainc: writes a collision terrain file (".rt", see engine/physics/RTerrain.h)
// from Wavefront OBJ geometry (read as scenec reads it, so the terrain lies
// exactly on the scene made from the same file), from a triangle list, or
// as a generated grid.
//
//   terrainc [-o out.rt] [--version N] [--shift N] [--material M] [--colour C]
//            input.obj | input.txt | --grid COLUMNS ROWS SIDE [--wave HEIGHT]
//
// --version   the format version: 0 and 1 store the material as a byte,
//             2 and later as a u16 (default 2).
// --shift     cells are 1 << N units square (default 10, at most 30).
// --material  the material word of OBJ and grid triangles (default 0x11: a
//             ground class and a surface class).
// --colour    their colour (default: the OBJ material's diffuse colour, or
//             white), red in the low byte.
// --grid      a floor of COLUMNS x ROWS squares of SIDE units from the
//             origin along +X and +Z, two triangles a square; --wave lifts
//             it to HEIGHT * sin(x / 1024) * cos(z / 1024).
//
// The offsets come from the bounds (the grid's lower corner is the lowest
// whole unit at or below the lowest vertex) and the grid covers every
// triangle. A triangle goes to every cell its XZ outline touches (cells
// taken a little larger on every side against rounding). Rows are written run-length coded:
// negative words for runs of empty cells, a 0 word ending a row that does
// not reach its last cell. Refused (exit code 1, the reason on stderr):
// more than 65535 triangles, a cell listing more than 32767 triangles, a
// cell naming a triangle index above 32767, a row of more than 65535 words,
// a grid of more than 65535 cells a side or 16777216 cells, a material
// above 255 in versions 0 and 1.
//
// A triangle list is one statement a line ('#' starts a comment); numbers
// are decimal or 0x hexadecimal:
//   AX AY AZ BX BY BZ CX CY CZ [COLOUR [MATERIAL]]   one triangle
//   version N | shift N | offset X Z                 the header's values
// Override statements write files that break the format, for tests:
//   signature TEXT       four bytes in place of "Vtsk"
//   cells X Z            cellsX and cellsZ written as given (the rows stay as built)
//   count N              the triangle count written as N (the records stay)
//   row Z W...           row Z's words replaced by W... (its word count follows)
//   rowcount Z N         row Z's word count written as N (its words stay)
//   trim N               the last N bytes left out
//
// The output is replaced whole or not at all (AtomicFile).
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/AtomicFile.h"
#include "engine/core/HostFile.h"
#include "engine/render/SceneFile.h"
#include "tools/lib/ObjInput.h"
#include "tools/lib/SceneWriter.h"
#include "tools/lib/ToolInput.h"
#include "tools/lib/ToolOutput.h"

namespace {

constexpr u64 kMaxCells = 1u << 24;

struct Tri {
  f32 v[9];
  u32 colour;
  u32 material;
};

struct Overrides {
  bool signature = false;
  char sig[4] = {'V', 't', 's', 'k'};
  bool cells = false;
  u32 cellsX = 0, cellsZ = 0;
  bool count = false;
  u32 countValue = 0;
  std::map<u32, std::vector<s32>> rows;
  std::map<u32, u32> rowCounts;
  u32 trim = 0;
};

struct Terrain {
  u32 version = 2;
  u32 shift = 10;
  bool offsetGiven = false;
  s64 offsetX = 0, offsetZ = 0;
  std::vector<Tri> tris;
  Overrides over;
};

int Usage() {
  std::fprintf(stderr,
               "usage: terrainc [-o out.rt] [--version N] [--shift N] [--material M] [--colour C]\n"
               "                model.obj | triangles.txt | --grid COLUMNS ROWS SIDE [--wave HEIGHT]\n");
  return 2;
}

bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    out = static_cast<double>(std::strtoull(s.c_str() + 2, &end, 16));
  } else if (s.size() > 3 && s[0] == '-' && s[1] == '0' && (s[2] == 'x' || s[2] == 'X')) {
    out = -static_cast<double>(std::strtoull(s.c_str() + 3, &end, 16));
  } else {
    out = std::strtod(s.c_str(), &end);
  }
  return end && *end == 0 && std::isfinite(out);
}

bool ParseInt(const std::string& s, s64 lo, s64 hi, s64& out) {
  double d;
  if (!ParseNumber(s, d) || d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
    return false;
  out = static_cast<s64>(d);
  return true;
}

// Reads a triangle list; false with "line N: reason" in error.
bool ReadTriangleList(const std::string& text, u32 defaultColour, u32 defaultMaterial, Terrain& t,
                      std::string& error) {
  std::istringstream lines(text);
  std::string line;
  u32 lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (w.empty()) continue;
    const std::string& key = w[0];
    s64 a = 0, b = 0;
    if (key == "version") {
      if (w.size() != 2 || !ParseInt(w[1], 0, 0xFFFFFFFFll, a)) return fail("version takes one number");
      t.version = static_cast<u32>(a);
    } else if (key == "shift") {
      if (w.size() != 2 || !ParseInt(w[1], 0, 0xFFFF, a)) return fail("shift takes a number 0..65535");
      t.shift = static_cast<u32>(a);
    } else if (key == "offset") {
      if (w.size() != 3 || !ParseInt(w[1], INT32_MIN, INT32_MAX, a) || !ParseInt(w[2], INT32_MIN, INT32_MAX, b))
        return fail("offset takes two 32-bit integers");
      t.offsetGiven = true;
      t.offsetX = a;
      t.offsetZ = b;
    } else if (key == "signature") {
      if (w.size() != 2 || w[1].size() != 4) return fail("signature takes four characters");
      t.over.signature = true;
      std::memcpy(t.over.sig, w[1].data(), 4);
    } else if (key == "cells") {
      if (w.size() != 3 || !ParseInt(w[1], 0, 0xFFFF, a) || !ParseInt(w[2], 0, 0xFFFF, b))
        return fail("cells takes two numbers 0..65535");
      t.over.cells = true;
      t.over.cellsX = static_cast<u32>(a);
      t.over.cellsZ = static_cast<u32>(b);
    } else if (key == "count") {
      if (w.size() != 2 || !ParseInt(w[1], 0, 0xFFFF, a)) return fail("count takes a number 0..65535");
      t.over.count = true;
      t.over.countValue = static_cast<u32>(a);
    } else if (key == "row") {
      if (w.size() < 2 || !ParseInt(w[1], 0, 0xFFFF, a)) return fail("row takes a row number and its words");
      std::vector<s32> rowWords;
      for (size_t i = 2; i < w.size(); ++i) {
        if (!ParseInt(w[i], -32768, 32767, b)) return fail("row words are 16-bit signed numbers");
        rowWords.push_back(static_cast<s32>(b));
      }
      t.over.rows[static_cast<u32>(a)] = rowWords;
    } else if (key == "rowcount") {
      if (w.size() != 3 || !ParseInt(w[1], 0, 0xFFFF, a) || !ParseInt(w[2], 0, 0xFFFF, b))
        return fail("rowcount takes a row number and a count 0..65535");
      t.over.rowCounts[static_cast<u32>(a)] = static_cast<u32>(b);
    } else if (key == "trim") {
      if (w.size() != 2 || !ParseInt(w[1], 0, 0xFFFFFFFFll, a)) return fail("trim takes a byte count");
      t.over.trim = static_cast<u32>(a);
    } else {
      if (w.size() < 9 || w.size() > 11) return fail("a triangle is nine coordinates, a colour and a material");
      Tri tri;
      for (int i = 0; i < 9; ++i) {
        double d;
        if (!ParseNumber(w[i], d)) return fail("bad coordinate '" + w[i] + "'");
        tri.v[i] = static_cast<f32>(d);
      }
      tri.colour = defaultColour;
      tri.material = defaultMaterial;
      if (w.size() > 9) {
        if (!ParseInt(w[9], 0, 0xFFFFFFFFll, a)) return fail("the colour is a 32-bit number");
        tri.colour = static_cast<u32>(a);
      }
      if (w.size() > 10) {
        if (!ParseInt(w[10], 0, 0xFFFF, a)) return fail("the material is a number 0..65535");
        tri.material = static_cast<u32>(a);
      }
      t.tris.push_back(tri);
    }
  }
  return true;
}

// The triangles of an OBJ file as the scene writer lays them out: every
// three vertices of a primitive are a triangle, the position the last 12
// bytes of each vertex.
bool ReadObjTriangles(const std::string& path, bool colourGiven, u32 colour, u32 material, Terrain& t,
                      std::string& error) {
  SceneDesc scene;
  if (!ReadObjScene(path, SCENE_VERSION_LATEST, scene, error)) return false;
  u32 dropped = 0;
  for (const SceneMeshDesc& mesh : scene.meshes) {
    for (const ScenePrimitiveDesc& prim : mesh.primitives) {
      const std::vector<u8>& bytes = prim.vertexBytes;
      if (bytes.size() < 4 || prim.stride < 12) continue;
      const u32 n = static_cast<u32>(bytes[0] | (bytes[1] << 8));
      const u8* v = bytes.data() + 4;
      if (bytes.size() < 4 + static_cast<size_t>(n) * prim.stride) {
        error = path + ": unexpected vertex layout";
        return false;
      }
      u32 triColour = colour;
      if (!colourGiven && prim.material < scene.materials.size()) triColour = scene.materials[prim.material].diffuse;
      for (u32 i = 0; i + 2 < n; i += 3) {
        Tri tri;
        for (int k = 0; k < 3; ++k)
          std::memcpy(&tri.v[k * 3], v + static_cast<size_t>(i + k) * prim.stride + prim.stride - 12, 12);
        // A triangle without area has no plane: leave it out.
        const double ax = tri.v[3] - tri.v[0], ay = tri.v[4] - tri.v[1], az = tri.v[5] - tri.v[2];
        const double bx = tri.v[6] - tri.v[0], by = tri.v[7] - tri.v[1], bz = tri.v[8] - tri.v[2];
        const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        if (cx * cx + cy * cy + cz * cz == 0.0) {
          ++dropped;
          continue;
        }
        tri.colour = triColour;
        tri.material = material;
        t.tris.push_back(tri);
      }
    }
  }
  if (dropped) std::fprintf(stderr, "terrainc: %s: %u triangles without area left out\n", path.c_str(), dropped);
  return true;
}

void MakeGrid(u32 columns, u32 rows, double side, double wave, u32 colour, u32 material, Terrain& t) {
  auto height = [&](double x, double z) { return wave * std::sin(x / 1024.0) * std::cos(z / 1024.0); };
  for (u32 r = 0; r < rows; ++r) {
    for (u32 c = 0; c < columns; ++c) {
      const double x0 = c * side, x1 = (c + 1) * side, z0 = r * side, z1 = (r + 1) * side;
      const double p[4][3] = {{x0, height(x0, z0), z0},
                              {x1, height(x1, z0), z0},
                              {x1, height(x1, z1), z1},
                              {x0, height(x0, z1), z1}};
      // (B - A) x (C - A) points up: corners 0, 3, 1 and 1, 3, 2.
      const int order[2][3] = {{0, 3, 1}, {1, 3, 2}};
      for (const auto& o : order) {
        Tri tri;
        for (int k = 0; k < 3; ++k)
          for (int a = 0; a < 3; ++a) tri.v[k * 3 + a] = static_cast<f32>(p[o[k]][a]);
        tri.colour = colour;
        tri.material = material;
        t.tris.push_back(tri);
      }
    }
  }
}

// Does the triangle's XZ outline touch the square [x0, x1] x [z0, z1]?
bool TouchesSquare(const Tri& tri, double x0, double z0, double x1, double z1) {
  const double px[3] = {tri.v[0], tri.v[3], tri.v[6]};
  const double pz[3] = {tri.v[2], tri.v[5], tri.v[8]};
  double lo = px[0], hi = px[0];
  for (double x : px) lo = std::min(lo, x), hi = std::max(hi, x);
  if (hi < x0 || lo > x1) return false;
  lo = hi = pz[0];
  for (double z : pz) lo = std::min(lo, z), hi = std::max(hi, z);
  if (hi < z0 || lo > z1) return false;
  const double sx[4] = {x0, x1, x1, x0}, sz[4] = {z0, z0, z1, z1};
  for (int e = 0; e < 3; ++e) {
    const int f = (e + 1) % 3;
    const double nx = -(pz[f] - pz[e]), nz = px[f] - px[e];
    if (nx == 0.0 && nz == 0.0) continue;
    double tlo = 1e300, thi = -1e300, slo = 1e300, shi = -1e300;
    for (int k = 0; k < 3; ++k) {
      const double d = px[k] * nx + pz[k] * nz;
      tlo = std::min(tlo, d), thi = std::max(thi, d);
    }
    for (int k = 0; k < 4; ++k) {
      const double d = sx[k] * nx + sz[k] * nz;
      slo = std::min(slo, d), shi = std::max(shi, d);
    }
    if (shi < tlo || slo > thi) return false;
  }
  return true;
}

void Put16(std::vector<u8>& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}
void Put32(std::vector<u8>& out, u32 v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Build(const Terrain& t, std::vector<u8>& out, std::string& error) {
  const u32 count = static_cast<u32>(t.tris.size());
  if (count > 0xFFFF) {
    error = std::to_string(count) + " triangles: a terrain holds at most 65535";
    return false;
  }
  const bool old = t.version < 2;
  for (u32 i = 0; i < count; ++i) {
    if (old && t.tris[i].material > 255) {
      error = "triangle " + std::to_string(i) + ": material " + std::to_string(t.tris[i].material) +
              " does not fit the byte of version " + std::to_string(t.version);
      return false;
    }
  }
  const u32 shift = t.shift & 31;
  if (shift > 30) {
    error = "the cell shift is at most 30";
    return false;
  }
  const double side = static_cast<double>(1u << shift);
  // Bounds and offsets.
  double minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  for (u32 i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      const double x = t.tris[i].v[k * 3], z = t.tris[i].v[k * 3 + 2];
      if (i == 0 && k == 0) minX = maxX = x, minZ = maxZ = z;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    }
  }
  s64 offX = t.offsetX, offZ = t.offsetZ;
  if (!t.offsetGiven && count > 0) {
    offX = -static_cast<s64>(std::floor(minX));
    offZ = -static_cast<s64>(std::floor(minZ));
  }
  if (offX < INT32_MIN || offX > INT32_MAX || offZ < INT32_MIN || offZ > INT32_MAX) {
    error = "the offsets do not fit 32 bits";
    return false;
  }
  u64 cellsX = 0, cellsZ = 0;
  if (count > 0) {
    const double hx = maxX + static_cast<double>(offX), hz = maxZ + static_cast<double>(offZ);
    if (hx < 0 || hz < 0) {
      error = "the triangles lie below the grid's lower corner";
      return false;
    }
    cellsX = static_cast<u64>(std::floor(hx / side)) + 1;
    cellsZ = static_cast<u64>(std::floor(hz / side)) + 1;
  }
  if (cellsX > 0xFFFF || cellsZ > 0xFFFF || cellsX * cellsZ > kMaxCells) {
    error = "the grid would be " + std::to_string(cellsX) + " x " + std::to_string(cellsZ) +
            " cells; choose a larger --shift";
    return false;
  }
  // Bucketing. The loader finds a point's cell from a float sum, so cells
  // are taken larger by a margin covering its rounding; column and row 0
  // also serve the unit below the grid's lower edge.
  double reach = std::max(std::max(std::fabs(minX), std::fabs(maxX)), std::max(std::fabs(minZ), std::fabs(maxZ)));
  reach += static_cast<double>(std::max(std::llabs(offX), std::llabs(offZ)));
  const double margin = std::max(1.0 / 64.0, reach * (1.0 / 4194304.0));
  std::vector<std::vector<u16>> cells(cellsX * cellsZ);
  for (u32 i = 0; i < count; ++i) {
    const Tri& tri = t.tris[i];
    double lo[2] = {tri.v[0], tri.v[2]}, hi[2] = {tri.v[0], tri.v[2]};
    for (int k = 1; k < 3; ++k) {
      lo[0] = std::min(lo[0], static_cast<double>(tri.v[k * 3])), hi[0] = std::max(hi[0], static_cast<double>(tri.v[k * 3]));
      lo[1] = std::min(lo[1], static_cast<double>(tri.v[k * 3 + 2])), hi[1] = std::max(hi[1], static_cast<double>(tri.v[k * 3 + 2]));
    }
    auto cellRange = [&](double a, double b, s64 off, u64 n, s64& c0, s64& c1) {
      c0 = static_cast<s64>(std::floor((a + off - margin) / side));
      c1 = static_cast<s64>(std::floor((b + off + margin) / side));
      c0 = std::max<s64>(c0, 0);
      c1 = std::min<s64>(c1, static_cast<s64>(n) - 1);
    };
    s64 cx0, cx1, cz0, cz1;
    cellRange(lo[0], hi[0], offX, cellsX, cx0, cx1);
    cellRange(lo[1], hi[1], offZ, cellsZ, cz0, cz1);
    for (s64 z = cz0; z <= cz1; ++z) {
      for (s64 x = cx0; x <= cx1; ++x) {
        const double sx0 = x * side - offX - margin - (x == 0 ? 1.0 : 0.0), sx1 = (x + 1) * side - offX + margin;
        const double sz0 = z * side - offZ - margin - (z == 0 ? 1.0 : 0.0), sz1 = (z + 1) * side - offZ + margin;
        if (!TouchesSquare(tri, sx0, sz0, sx1, sz1)) continue;
        if (i > 32767) {
          error = "triangle " + std::to_string(i) + " lies in cell (" + std::to_string(x) + ", " +
                  std::to_string(z) + "): cells name only triangles 0 to 32767";
          return false;
        }
        std::vector<u16>& cell = cells[static_cast<size_t>(z * static_cast<s64>(cellsX) + x)];
        if (cell.size() >= 32767) {
          error = "cell (" + std::to_string(x) + ", " + std::to_string(z) + ") would list more than 32767 triangles";
          return false;
        }
        cell.push_back(static_cast<u16>(i));
      }
    }
  }
  // Header.
  out.clear();
  out.insert(out.end(), t.over.sig, t.over.sig + 4);
  Put32(out, t.version);
  Put16(out, t.over.cells ? t.over.cellsX : static_cast<u32>(cellsX));
  Put16(out, t.over.cells ? t.over.cellsZ : static_cast<u32>(cellsZ));
  Put16(out, t.shift);
  Put32(out, static_cast<u32>(static_cast<s32>(offX)));
  Put32(out, static_cast<u32>(static_cast<s32>(offZ)));
  // Rows.
  u64 rowsWritten = cellsZ;
  for (const auto& r : t.over.rows) rowsWritten = std::max<u64>(rowsWritten, r.first + 1ull);
  for (u64 z = 0; z < rowsWritten; ++z) {
    std::vector<s32> words;
    auto given = t.over.rows.find(static_cast<u32>(z));
    if (given != t.over.rows.end()) {
      words = given->second;
    } else if (z < cellsZ) {
      u64 empty = 0;
      for (u64 x = 0; x < cellsX; ++x) {
        const std::vector<u16>& cell = cells[z * cellsX + x];
        if (cell.empty()) {
          ++empty;
          continue;
        }
        for (; empty > 0; empty -= std::min<u64>(empty, 32768)) words.push_back(-static_cast<s32>(std::min<u64>(empty, 32768)));
        words.push_back(static_cast<s32>(cell.size()));
        for (u16 index : cell) words.push_back(index);
      }
      if (empty > 0) words.push_back(0);
    }
    if (words.size() > 0xFFFF) {
      error = "row " + std::to_string(z) + " would need " + std::to_string(words.size()) +
              " words; a row holds at most 65535 (choose a smaller --shift)";
      return false;
    }
    auto forced = t.over.rowCounts.find(static_cast<u32>(z));
    Put16(out, forced != t.over.rowCounts.end() ? forced->second : static_cast<u32>(words.size()));
    for (s32 w : words) Put16(out, static_cast<u16>(w));
  }
  // Triangles.
  Put16(out, t.over.count ? t.over.countValue : count);
  for (const Tri& tri : t.tris) {
    for (f32 f : tri.v) {
      u32 bits;
      std::memcpy(&bits, &f, 4);
      Put32(out, bits);
    }
    Put32(out, tri.colour);
    if (old) out.push_back(static_cast<u8>(tri.material));
    else Put16(out, tri.material);
  }
  if (t.over.trim > 0) out.resize(out.size() > t.over.trim ? out.size() - t.over.trim : 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  std::string output, input;
  s64 version = -1, shift = -1, material = 0x11, colour = 0xFFFFFFFF;
  bool colourGiven = false, grid = false;
  s64 gridColumns = 0, gridRows = 0;
  double gridSide = 0, wave = 0;
  auto bad = [](const char* what, const char* value) {
    std::fprintf(stderr, "terrainc: bad %s '%s'\n", what, value);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](const char*& value) {
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "-o") {
      if (!next(v)) return Usage();
      output = v;
    } else if (a == "--version") {
      if (!next(v)) return Usage();
      if (!ParseInt(v, 0, 0xFFFFFFFFll, version)) return bad("version", v);
    } else if (a == "--shift") {
      if (!next(v)) return Usage();
      if (!ParseInt(v, 0, 30, shift)) return bad("shift (0..30)", v);
    } else if (a == "--material") {
      if (!next(v)) return Usage();
      if (!ParseInt(v, 0, 0xFFFF, material)) return bad("material", v);
    } else if (a == "--colour") {
      if (!next(v)) return Usage();
      if (!ParseInt(v, 0, 0xFFFFFFFFll, colour)) return bad("colour", v);
      colourGiven = true;
    } else if (a == "--grid") {
      if (i + 3 >= argc) return Usage();
      grid = true;
      if (!ParseInt(argv[i + 1], 1, 4096, gridColumns)) return bad("grid column count", argv[i + 1]);
      if (!ParseInt(argv[i + 2], 1, 4096, gridRows)) return bad("grid row count", argv[i + 2]);
      if (!ParseNumber(argv[i + 3], gridSide) || gridSide <= 0) return bad("grid side", argv[i + 3]);
      i += 3;
    } else if (a == "--wave") {
      if (!next(v)) return Usage();
      if (!ParseNumber(v, wave)) return bad("wave height", v);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "terrainc: unknown option '%s'\n", a.c_str());
      return Usage();
    } else if (input.empty()) {
      input = a;
    } else {
      return Usage();
    }
  }
  if (input.empty() == !grid) return Usage();
  if (output.empty()) {
    if (grid) return Usage();
    output = DefaultOutput(input, ".rt");
  }
  Terrain terrain;
  std::string error;
  if (grid) {
    MakeGrid(static_cast<u32>(gridColumns), static_cast<u32>(gridRows), gridSide, wave, static_cast<u32>(colour),
             static_cast<u32>(material), terrain);
  } else if (IsObj(input)) {
    if (!ReadObjTriangles(input, colourGiven, static_cast<u32>(colour), static_cast<u32>(material), terrain, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  } else {
    std::string text, why;
    if (!ReadText(input.c_str(), text, why)) {
      std::fprintf(stderr, "terrainc: cannot read '%s': %s\n", input.c_str(), why.c_str());
      return 1;
    }
    if (!ReadTriangleList(text, static_cast<u32>(colour), static_cast<u32>(material), terrain, error)) {
      std::fprintf(stderr, "%s:%s\n", input.c_str(), error.c_str());
      return 1;
    }
  }
  if (version >= 0) terrain.version = static_cast<u32>(version);
  if (shift >= 0) terrain.shift = static_cast<u32>(shift);
  std::vector<u8> bytes;
  if (!Build(terrain, bytes, error)) {
    std::fprintf(stderr, "terrainc: %s: %s\n", grid ? output.c_str() : input.c_str(), error.c_str());
    return 1;
  }
  RemoveToolLeftovers({output});
  if (!AtomicFile::WriteFile(output.c_str(), bytes.data(), bytes.size(), &error)) {
    std::fprintf(stderr, "terrainc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
