#pragma once
// Collision terrain: the ground of a level as a set of triangles bucketed
// into a regular grid over the horizontal XZ plane, so that a query at a
// point looks only at the few triangles of one grid cell. Y is up; all
// coordinates are world units.
//
// RPolyColl is one collision triangle (vertices, unit normal, plane distance,
// edge directions and outward edge normals, colour, material word). The
// terrain owns an array of them; mesh bodies build their own.
//
// The terrain file (".rt", little-endian):
//   0   4  "Vtsk"
//   4   4  version (u32): below 2, or 2 and later
//   8   2  cellsX (u16)        columns along X
//   10  2  cellsZ (u16)        rows along Z
//   12  2  shift (u16)         cells are 1 << (shift & 31) units square
//   14  4  offsetX (s32)       the grid's lower corner is world (-offsetX, -offsetZ)
//   18  4  offsetZ (s32)
//   22     cellsZ rows: u16 n, then n s16 run-length words, left to right:
//          w > 0 is one cell listing the w triangle indices that follow,
//          w < 0 skips -w empty cells, 0 ends the row (the rest is empty).
//          A row that covers all cellsX cells needs no 0 word.
//   ..  2  triangle count (u16)
//   ..     triangle records: A, B, C (3 f32 each), colour (u32, red in the
//          low byte), material (u8 in versions 0 and 1, where 0 reads as 16;
//          u16 from version 2): 41 or 42 bytes each.
// Cells name triangles by signed 16-bit indices, so only the first 32768
// triangles can be in a cell.
//
// Loading checks the whole file before the terrain takes any of it: the
// signature, every row's runs (within the row's words and its cellsX cells),
// every index (below the triangle count), that the rows and the triangles
// fit in the file's length. A refused or short file gives 0 with one error
// line naming the file and the reason, and leaves the terrain empty. A grid
// of more than TERRAIN_MAX_CELL_TABLE cells gets no cell table: its queries
// walk the row's words instead (same answers, slower).
//
// Queries never fail: outside the grid, on an empty cell or with nothing
// found they give null and TERRAIN_NO_HIT as the distance or height.
//
// A triangle is prepared (normal, plane, edges, adjusted colour) when it is
// first asked for, eight neighbours of the file at a time, from the file's
// records that the terrain keeps: the cell queries prepare their cell's
// triangles, GetTriangles and RayAll all of them. The results are those of
// preparing everything at load, bit for bit. Preparing is safe from several
// threads (one claims a group of eight, the others wait for it).
//
// The process-wide state (the current terrain and the two gathering lists)
// belongs to the GUI thread; nothing there takes a lock.
#include <atomic>
#include <memory>

#include "engine/core/RVector.h"
#include "engine/core/Types.h"

// The distance or height of "nothing found"; its negative is the lowest
// start value of searches for a maximum.
constexpr f32 TERRAIN_NO_HIT = 520093696.0f;
constexpr f32 TERRAIN_LOWEST = -520093696.0f;

// Material word: low four bits are surface classes, bits 4 to 11 ground
// classes. 1 marks a terrain triangle whose colour stays as stored; 0x3000
// marks the surfaces of bodies (mesh collision).
enum : u32 {
  POLY_MATERIAL_KEEP_COLOUR = 1,
  POLY_MATERIAL_NO_RAY = 3,       // never hit by RTerrain::RayHit
  POLY_MATERIAL_OLD_ZERO = 16,    // what a 0 byte of an old file becomes
  POLY_MATERIAL_BODY = 0x3000,
  POLY_FILTER_SURFACE = 15,       // filters that test bits, not equality
  POLY_FILTER_GROUND = 0xFF0
};

// Terrain grids with more cells than this have no direct cell table.
constexpr u32 TERRAIN_MAX_CELL_TABLE = 1u << 22;

// The terrain file's signature and fixed sizes.
constexpr char TERRAIN_SIGNATURE[4] = {'V', 't', 's', 'k'};
constexpr u32 TERRAIN_HEADER_SIZE = 22;
constexpr u32 TERRAIN_RECORD_SIZE_OLD = 41;  // versions 0 and 1
constexpr u32 TERRAIN_RECORD_SIZE = 42;      // version 2 and later

// True when a triangle of this material passes the filter: filters 15 and
// 0xFF0 test (material AND filter) != 0, any other filter asks for equality.
inline bool PolyPassesFilter(u32 material, u32 filter) {
  if (filter == POLY_FILTER_SURFACE || filter == POLY_FILTER_GROUND) return (material & filter) != 0;
  return material == filter;
}

// One collision triangle. Plain data: whoever fills A, B and C calls Prepare.
struct RPolyColl {
  RVector normal;         // normalise((B - A) x (C - A))
  f32 planeDist;          // normal . A
  RVector A, B, C;        // the vertices in file order
  RVector edge[3];        // normalise(A - B), normalise(C - A), normalise(B - C)
  RVector edgeNormal[3];  // normal x edge[k]: out of the triangle across A-B, C-A, B-C
  u16 material;
  u32 colour;             // red in bits 0-7, green 8-15, blue 16-23, top byte 24-31

  // Edges, normal, plane distance and edge normals from A, B and C (a
  // triangle without area gets not-a-number values and is never hit).
  void Prepare();
  // Edges and edge normals from A, B, C and the stored normal.
  void PrepareEdges();
  // Normal and plane distance only.
  void ComputePlane();
  // d = normal . (p - A) is always written; true when |d| <= 2560 and p lies
  // inside the three edge planes.
  // (The tests combine their conditions without branching: queries run
  // them over whole cells, where short cuts would only mispredict.)
  bool IsNear(const RVector& p, f32* signedDistance) const {
    const f32 d = Along(p, A, normal);
    if (signedDistance) *signedDistance = d;
    const bool inside = InsideEdges(p);
    return (d <= 2560.0f) & (d >= -2560.0f) & inside;
  }
  // The same with d <= 0 in place of |d| <= 2560.
  bool IsBelow(const RVector& p, f32* signedDistance) const {
    const f32 d = Along(p, A, normal);
    if (signedDistance) *signedDistance = d;
    const bool inside = InsideEdges(p);
    return (d <= 0.0f) & inside;
  }
  // The point (x, z) on the triangle seen from above (edges included) for a
  // triangle whose normal points up.
  bool ContainsXZ(f32 x, f32 z) const {
    return ((x - A.x) * (B.z - A.z) - (B.x - A.x) * (z - A.z) >= 0.0f) &
           ((C.z - B.z) * (x - B.x) - (C.x - B.x) * (z - B.z) >= 0.0f) &
           ((x - C.x) * (A.z - C.z) - (A.x - C.x) * (z - C.z) >= 0.0f);
  }
  // Height of the triangle's plane over (x, z); only for normal.y != 0.
  f32 HeightAt(f32 x, f32 z) const {
    return ((A.z - z) * normal.z + (A.x - x) * normal.x) / normal.y + A.y;
  }
  // One-sided ray test (t in units of the direction's length, any sign).
  bool RayTest(const RVector& origin, const RVector& direction, f32* t) const;
  // One flat-coloured triangle through the renderer (debug drawing).
  void Draw(u32 drawColour) const;

 private:
  // (p - q) . n
  static f32 Along(const RVector& p, const RVector& q, const RVector& n) {
    return (p.x - q.x) * n.x + (p.y - q.y) * n.y + (p.z - q.z) * n.z;
  }
  bool InsideEdges(const RVector& p) const {
    const bool e0 = Along(p, A, edgeNormal[0]) <= 0.0f;
    const bool e1 = Along(p, A, edgeNormal[1]) <= 0.0f;
    const bool e2 = Along(p, B, edgeNormal[2]) <= 0.0f;
    return e0 & e1 & e2;
  }
};

class RTerrain {
 public:
  RTerrain() = default;
  // Unloads; a terrain that is the current one stops being current.
  ~RTerrain();
  RTerrain(const RTerrain&) = delete;
  RTerrain& operator=(const RTerrain&) = delete;

  // Reads a terrain file (engine name, see RFileMEM::Open). The adjustment
  // values (signed bytes: the level's Terrain_Brightness, Terrain_Contrast
  // and Terrain_Saturation) change the colour of every triangle whose
  // material is not 1: saturation first, then brightness and contrast, and
  // the top byte becomes half the luminance (0..127). Returns 1, or 0 with
  // one error line and an empty terrain. A loaded terrain is unloaded first.
  int Load(const char* fileName, int brightness, int contrast, int saturation);
  // Frees everything; the terrain is empty as a new one.
  void Unload();
  bool IsLoaded() const { return m_rows != nullptr; }

  u16 GetTriangleCount() const { return m_count; }
  u16 GetCellsX() const { return m_cellsX; }
  u16 GetCellsZ() const { return m_cellsZ; }
  u16 GetShift() const { return m_shift; }
  f32 GetOffsetX() const { return m_offsetX; }
  f32 GetOffsetZ() const { return m_offsetZ; }
  // Every triangle, prepared (the first call prepares those not yet asked for).
  const RPolyColl* GetTriangles() const;
  // Row z's run-length words (ending in a 0 word), null outside.
  const s16* GetRow(s32 z) const;
  bool HasCellTable() const { return m_cells != nullptr; }

  // Column and row of a world x or z: trunc(offset + v) >> shift, so a value
  // up to one unit below the lower edge still falls in 0; -1 outside.
  s32 CellX(f32 x) const;
  s32 CellZ(f32 z) const;
  // table[CellZ(z)], or a zero value outside.
  template <class T>
  T RowAt(f32 z, const T* table) const {
    const s32 row = CellZ(z);
    return row < 0 ? T() : table[row];
  }

  // The cell under p: its first index and count are written and the
  // triangle array returned (the caller forms triangles[index]); outside or
  // on an empty cell count 0, list null and null returned.
  const RPolyColl* GetCell(const RVector& p, const s16** list, u32* count) const;
  // The triangle named by *index; *index moves to the next index.
  const RPolyColl* NextPoly(const s16** index) const;

  // The highest triangle of the cell under p whose surface, seen from above,
  // covers p and lies less than 12800 units above p; its height (truncated
  // to whole units) goes to *height. The first such triangle is taken and a
  // later one replaces it only when strictly higher.
  const RPolyColl* GetHeight(const RVector& p, f32* height) const;
  // Of the cell under origin, the triangle that the ray hits nearest
  // (smallest |t|) among those passing the material filter.
  const RPolyColl* RayCell(const RVector& origin, const RVector& direction, f32* distance,
                           u32 filter) const;
  // Of the cell under p, the triangle nearest to p (smallest |d| of IsNear)
  // among those passing the filter; *distance is its signed distance.
  const RPolyColl* NearestInCell(const RVector& p, f32* distance, u32 filter) const;
  // Every triangle in array order: the smallest t (signed, so a hit behind
  // the origin wins over one ahead) among those passing the filter.
  const RPolyColl* RayAll(const RVector& origin, const RVector& direction, f32* distance,
                          u32 filter) const;

  // Gathering (see CollisionList): each call adds the triangles of the cells
  // under sample points to the collision list, once per cell and once per
  // triangle, and returns the list's count. CollectSegment samples every
  // 256 units from start while more than 256 units remain, then end.
  u32 CollectSegment(const RVector& start, const RVector& end) const;
  u32 CollectPoints(const RVector* points, s32 n) const;
  // Over the collision list only: skips triangles facing away from the
  // direction (normal . direction > 0) and those whose material has low
  // bits 0 or equals 3; the one-sided hit with the smallest |t| wins.
  static const RPolyColl* RayHit(const RVector& origin, const RVector& direction, f32* distance);

 private:
  const s16* CellList(s32 col, s32 row) const;
  void AddCell(const RVector& p) const;
  // Prepares the groups of eight that hold the n triangles named at list.
  void PrepareListed(const s16* list, u32 n) const;
  // Prepares group g, or waits while another thread prepares it.
  void PrepareGroup(u32 g) const;
  void PrepareAll() const;

  // Triangles not yet prepared hold whatever the allocation held.
  std::unique_ptr<RPolyColl[]> m_triangles;
  // Per group of eight triangles (t / 8): 0 raw, 1 being prepared, 2 ready.
  std::unique_ptr<std::atomic<u8>[]> m_groupState;
  mutable std::atomic<bool> m_allPrepared{false};
  struct FreeWords {
    void operator()(s16* words) const;
  };
  // The file's whole block (an archive's entry copied): every row's words in
  // place, each row ending in 0 (its end written over the next row's count
  // word, the last row's over the triangle count), then the triangle records.
  std::unique_ptr<s16, FreeWords> m_words;
  // The rows' words apart from the file's block (big-endian processors).
  std::unique_ptr<s16, FreeWords> m_rowCopy;
  const u8* m_records = nullptr;  // in m_words
  u8 m_recordSize = 0;
  int m_brightness = 0, m_contrast = 0, m_saturation = 0;  // as Load was given them
  std::unique_ptr<const s16*[]> m_rows;     // cellsZ pointers into m_words
  // cellsX * cellsZ cells, each the offset in words of its count word from
  // m_cellBase (the block that holds the rows), 0 for an empty cell; may be absent.
  std::unique_ptr<u32[]> m_cells;
  const s16* m_cellBase = nullptr;
  // Beside the cell table: 1 once the cell's triangles are all prepared.
  std::unique_ptr<std::atomic<u8>[]> m_cellPrepared;
  u16 m_count = 0;
  u16 m_cellsX = 0;
  u16 m_cellsZ = 0;
  u16 m_shift = 0;
  f32 m_offsetX = 0.0f;
  f32 m_offsetZ = 0.0f;
};

// The process-wide gathering lists: the collision list of gathered triangles
// and the visited-cell list of cells already gathered. Gathering only adds;
// callers start with Clear, which keeps the lists' capacity.
namespace CollisionList {
void Clear();
u32 Count();
const RPolyColl* const* Data();
const RPolyColl* At(u32 index);
// Appends a triangle of the caller's (mesh bodies) unless already present;
// false when it was present.
bool Add(const RPolyColl* poly);
u32 VisitedCount();
u32 Capacity();
u32 VisitedCapacity();
}  // namespace CollisionList

// The running level's terrain, or null. The level loader sets it after a
// load and clears it before the terrain goes; a terrain being destroyed
// clears it too when it names that terrain.
void SetCurrentTerrain(RTerrain* terrain);
RTerrain* GetCurrentTerrain();
// Clears the current terrain when it is this one.
void ClearCurrentTerrainIf(const RTerrain* terrain);
