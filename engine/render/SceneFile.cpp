/*
 * Parses a scene file (an optional "Vtsk" signature and version, then counts, meshes, nodes and
 * materials) into an RScene. SceneReader reads either through a window refilled from the file, or
 * from a block holding the whole file and loaded in pieces; in the latter mode vertex and index
 * blocks can be carved in place rather than copied to malloc'd memory. After the first failed
 * read, Fail logs a reason, sets the failed flag and empties the inline read range, so later reads
 * yield nothing and callers test Ok() at checkpoints. ReadScene refuses header counts that cannot
 * fit, allocates the arrays, hands them to the reader, and then reads the meshes (with their morph
 * chains) before the nodes and materials. Only after all of that does it prepare each primitive.
 */
#include "engine/render/SceneFile.h"
#include "engine/core/ByteOrder.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/VertexDraw.h"

namespace {

// Blocks the scene graph keeps come from malloc (vertex, index, position,
// normal and skin data) and are held by this handle until their owner takes
// them, so that a failure on the way releases them without a word.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using MallocBlock = std::unique_ptr<u8, FreeDeleter>;

// Skin vertex record sizes: 32 bytes from version 10 (position, normal, weight, slot, spare) and
// 20 bytes before that (position, three byte normals, byte weight, slot, two skipped bytes).
constexpr u32 kSkinVertexBytes = 32;
constexpr u32 kOldSkinVertexBytes = 20;
// An old shadow triangle record: three u16 position indices at bytes 0 to 5, and u16 values kept
// from bytes 6, 8, 10 and 18.
constexpr u32 kOldShadowBytes = 20;


// Maps the value into [0, 1]. For example, 1.5 gives 1, -0.2 gives 0 and 0.4 stays 0.4.
f32 Clamp01(f32 v) {
  // NaN fails the comparison, so it lands here as 0.
  if (!(v > 0.0f)) return 0.0f;  // NaN too
  return v > 1.0f ? 1.0f : v;
}

// Plane (a, b, c, d) of three points, (0, 0, 0, 0) when two are equal.
bool ShadowPlane(const RVector& p0, const RVector& p1, const RVector& p2, f32 out[4]) {
  // Zeroed first so that the false return leaves a zero plane.
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  auto same = [](const RVector& a, const RVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  if (same(p0, p1) || same(p1, p2) || same(p0, p2)) return false;
  const f32 ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
  const f32 vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
  // The cross product of the two edges. For p0=(0,0,0), p1=(1,0,0), p2=(0,1,0) it is (0,0,1),
  // which gives the plane (0,0,1,0).
  f32 nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const f32 len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Distinct but collinear points give a zero normal. It is left zero, d becomes 0, and the result
  // is still true.
  if (len > 0.0f) {
    nx /= len;
    ny /= len;
    nz /= len;
  }
  out[0] = nx;
  out[1] = ny;
  out[2] = nz;
  out[3] = -(nx * p0.x + ny * p0.y + nz * p0.z);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reader primitives

SceneReader::SceneReader(RFileMEM& file, const char* fileName, u32 windowBytes)
    : m_file(file), m_fileName(fileName ? fileName : "(scene)"), m_size(file.Length()), m_windowBytes(0),
      m_failed(false), m_version(file.GetVersion()) {
  // Clamped so that m_size - pos below cannot wrap around.
  u32 pos = file.Tell();
  if (pos > m_size) pos = m_size;
  // The window: the whole file when it is smaller (one read), at least the
  // longest value a read takes at once. It starts empty at the position.
  u32 bytes = windowBytes < kLeastWindowBytes ? kLeastWindowBytes : windowBytes;
  // Never more than what is left after the position. For a 1000-byte file at position 100 with
  // 4096 asked, the window is 900 bytes.
  if (bytes > m_size - pos) bytes = m_size - pos;
  // With nothing left, no window is allocated and the first Fill fails, since it asks for zero
  // bytes.
  if (bytes) m_window.reset(new (std::nothrow) u8[bytes]);
  m_buf = m_cur = m_end = m_window.get();
  m_bufOffset = pos;
  // On failure m_windowBytes stays 0.
  if (bytes && !m_window) {
    Fail("out of memory for the read window");
    return;
  }
  m_windowBytes = bytes;
}

// Kept-bytes mode: the whole file goes into the caller's block, loaded lazily by LoadTo. A null
// block makes the size 0, so every read fails.
SceneReader::SceneReader(RFileMEM& file, const char* fileName, u8* bytes, u32 size, u32 pieceBytes)
    : m_file(file), m_fileName(fileName ? fileName : "(scene)"), m_bytes(bytes), m_size(bytes ? size : 0),
      m_windowBytes(0), m_failed(false), m_version(file.GetVersion()) {
  m_buf = m_cur = m_end = m_bytes;
  // Pieces small enough to be parsed while the cache holds them, few
  // enough for a large file to come in six reads.
  const u32 sixth = m_size / 6 + (m_size % 6 != 0);
  m_pieceBytes = pieceBytes ? pieceBytes : sixth > kPieceBytes ? sixth : kPieceBytes;
}

// Keeps the file's version in step with the reader's, since other code asks the file.
void SceneReader::SetVersion(u16 version) {
  m_version = version;
  m_file.SetVersion(version);
}

// Returns false so that callers can write "return r.Fail(...)". Only the first reason is logged,
// but every call keeps the reader failed.
bool SceneReader::Fail(const char* format, ...) {
  if (!m_failed) {
    char reason[256];
    va_list args;
    va_start(args, format);
    Vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    LogError(LOG_ENGINE, "%s: %s", m_fileName, reason);
  }
  m_failed = true;
  // With an empty inline range every read goes to the slow path, which returns at once on
  // m_failed.
  m_end = m_cur;  // no read passes the inline test again
  return false;
}

// Moves the read position without checking it against the file size; Skip and SeekTo check it
// first.
void SceneReader::MoveTo(u32 pos) {
  if (m_bytes) {
    // When Loaded(pos) is false the cursor stays where it was.
    if (!Loaded(pos)) return;
    m_cur = m_bytes + pos;
  } else if (pos >= m_bufOffset && pos - m_bufOffset <= static_cast<u32>(m_end - m_buf)) {
    m_cur = m_buf + (pos - m_bufOffset);
  } else {
    m_buf = m_cur = m_end = m_window.get();  // empty, filled at the next read
    m_bufOffset = pos;
  }
}

// Refills the window from the current position, so a value that straddles the old window's end is
// read whole from the new one.
bool SceneReader::Fill() {
  const u32 at = Tell();
  const u32 left = m_size - at;
  // Never more than the window holds or the file has left.
  const u32 want = left < m_windowBytes ? left : m_windowBytes;
  const s32 got = want ? m_file.ReadAt(at, m_window.get(), want) : 0;
  m_buf = m_cur = m_end = m_window.get();
  m_bufOffset = at;
  // m_fills counts refills, so that a BlockSource taken earlier can tell whether the window bytes
  // it points at are still the same.
  ++m_fills;
  // A zero read fails too, which includes asking at the end of the file.
  if (got <= 0) return Fail("read error at offset %u", at);
  m_end = m_buf + got;
  return true;
}

bool SceneReader::LoadTo(u32 end) {
  if (m_failed) return false;
  // The next piece, or the rest of the file when less than a piece is left. For a size of 1000,
  // 200 loaded and a piece of 300, it asks for 500, or for 600 when end is 600.
  u32 want = m_size - m_loaded < m_pieceBytes ? m_size : m_loaded + m_pieceBytes;
  if (want < end) want = end;
  const s32 got = m_file.ReadAt(m_loaded, m_bytes + m_loaded, want - m_loaded);
  // Anything short of the full count fails; the offset logged is where the read stopped.
  if (got != static_cast<s32>(want - m_loaded))
    return Fail("read error at offset %u", m_loaded + (got > 0 ? static_cast<u32>(got) : 0u));
  m_loaded = want;
  m_end = m_bytes + m_loaded;
  return true;
}

// Runs when the inline test finds fewer than n bytes in memory. The bytes come from loading or
// refilling, and the pointer stays valid only until the next refill.
const u8* SceneReader::TakeSlow(u32 n) {
  if (m_failed) return nullptr;
  // The file itself is too short: no load or refill could help.
  if (Remaining() < n) return Fail("short read at offset %u", Tell()), nullptr;
  // Held in memory, the inline test would have passed: a window's end, or
  // kept bytes not read yet.
  if (m_bytes ? !LoadTo(Tell() + n) : !Fill()) return nullptr;
  // Covers a window smaller than n, or a load that came back short.
  if (static_cast<size_t>(m_end - m_cur) < n) return Fail("read error at offset %u", Tell()), nullptr;
  const u8* p = m_cur;
  m_cur += n;
  return p;
}

// Reads one float at a time through ReadF32, so each float may trigger its own refill.
void SceneReader::ReadFloatsSlow(f32* out, u32 count) {
  for (u32 i = 0; i < count; ++i) out[i] = ReadF32();
}

// Copies count bytes to out, checking against the file size before any copying.
bool SceneReader::ReadBytes(void* out, u32 count) {
  if (m_failed) return false;
  if (count == 0) return true;
  if (Remaining() < count) return Fail("short read of %u bytes at offset %u", count, Tell());
  // Kept bytes are loaded through the end of the copy first, so the loop copies them in one pass;
  // windows are refilled as the loop runs.
  if (m_bytes && !Loaded(Tell() + count)) return false;
  u8* dst = static_cast<u8*>(out);
  // What the memory or the window holds, then the window filled again from
  // where the copy stopped, as often as the count asks.
  while (count > 0) {
    // A refill failure has already been logged by Fill.
    if (m_cur == m_end && !Fill()) return false;
    const u32 held = static_cast<size_t>(m_end - m_cur) < count ? static_cast<u32>(m_end - m_cur) : count;
    std::memcpy(dst, m_cur, held);
    m_cur += held;
    dst += held;
    count -= held;
  }
  return true;
}

// Returns either a pointer into the kept bytes (*carved true; the scene's block owns it and it
// must not be freed) or a malloc'd block the caller owns. In both cases it returns null on
// failure.
u8* SceneReader::ReadBlock(u32 count, BlockSource* source, bool* carved) {
  if (carved) *carved = false;
  if (m_failed || count == 0) return nullptr;
  if (Remaining() < count) {
    Fail("block of %u bytes passes the end of the file", count);
    return nullptr;
  }
  if (m_bytes) {
    // Kept bytes: the bytes before the block have been read (its size field
    // at least), so it may move down over them to a 4-byte boundary for
    // the draw code's word reads.
    const u32 at = Tell();
    if (!Loaded(at + count)) return nullptr;
    // How far the block's start lies past a 4-byte boundary, from 0 to 3.
    const u32 down = static_cast<u32>(reinterpret_cast<uintptr_t>(m_bytes + at) & 3u);
    // It may move down only over bytes already read that are not part of an earlier carved block.
    // For example, at=103 gives down=3, and the block starts at 100 if 100 >= m_carvedEnd.
    if (at >= down && at - down >= m_carvedEnd) {
      u8* block = m_bytes + at - down;
      // The source and destination overlap, hence memmove.
      if (down) std::memmove(block, m_bytes + at, count);
      m_cur += count;
      // Later blocks may not slide down into this one.
      m_carvedEnd = at + count;
      if (source) {
        // A carved block is itself the bytes the block check should read.
        source->at = block;
        source->fill = m_fills;
      }
      if (carved) *carved = true;
      return block;
    }
  }
  // The handle frees the block if ReadBytes fails below.
  MallocBlock block(static_cast<u8*>(std::malloc(count)));
  if (!block) {
    Fail("out of memory for %u bytes", count);
    return nullptr;
  }
  if (source) {
    // The source is recorded only when the whole block lies in the current window; the fill count
    // marks which window contents it refers to.
    source->at = static_cast<size_t>(m_end - m_cur) >= count ? m_cur : nullptr;
    source->fill = m_fills;
  }
  if (!ReadBytes(block.get(), count)) return nullptr;
  return block.release();
}

// Checked against the file size, so the MoveTo that follows stays inside the file.
bool SceneReader::Skip(u32 count) {
  if (m_failed) return false;
  if (Remaining() < count) return Fail("short read of %u bytes at offset %u", count, Tell());
  MoveTo(Tell() + count);
  return true;
}

// The end of the file itself is a valid position.
bool SceneReader::SeekTo(u32 offset) {
  if (m_failed) return false;
  if (offset > m_size) return Fail("seek to offset %u past the end", offset);
  MoveTo(offset);
  return true;
}

// ---------------------------------------------------------------------------
// Materials

namespace {

// One texture reference into *slot (left null for an empty reference). Sets
// textured when a texture was loaded.
bool ReadTextureRef(SceneReader& r, RTexture*& slot, bool& textured, u32* flagsOut) {
  // Layout: a length byte, the name, u32 flags, a u16 animated value, a u16 rate only when
  // animated is nonzero, then a u32 scroll.
  const u8 length = r.Read8();
  if (!r.Ok()) return false;
  if (length == 0) return true;
  char name[256];
  // A length of at most 255 plus the terminator fits the 256-byte name.
  if (!r.ReadBytes(name, length)) return false;
  name[length] = 0;
  const u16 version = r.GetVersion();
  u32 flags = r.Read32();
  // Files of version 6 and older do not use the stored flags; a fixed value takes their place.
  if (version <= 6) flags = 12;
  const u16 animated = r.Read16();
  const u16 rate = animated ? r.Read16() : 0;
  const u32 scroll = r.Read32();
  if (!r.Ok()) return false;
  // Any texture already in the slot is replaced.
  delete slot;
  slot = new (std::nothrow) RTexture();
  if (!slot) return r.Fail("out of memory for a texture");
  slot->SetFlags(flags);
  if (scroll) {
    TextureScroll* s = new (std::nothrow) TextureScroll();
    if (!s) return r.Fail("out of memory for a texture");
    s->reserved[0] = s->reserved[1] = 0;
    // Scroll speeds are packed as U in the low 16 bits and V in the high 16. For 0xFFFE0003, U is
    // 3 and V is -2 (2 for version 4 and older, where V is negated).
    s->speedU = static_cast<s16>(scroll & 0xFFFF);
    s16 v = static_cast<s16>(scroll >> 16);
    if (version <= 4) v = static_cast<s16>(-v);
    s->speedV = v;
    slot->SetScroll(s);
  }
  // flagsOut is set whether or not the texture loads.
  if (flagsOut) *flagsOut = flags;
  // A texture that fails to load stays in the slot, but textured is not set for it.
  if (slot->Load(name)) {
    if (animated) slot->SetFrameRateFixed(rate);
    textured = true;
  }
  return true;
}

void SetColour(f32 out[4], u32 colour) { ColorToFloat4(out, colour); }

}  // namespace

// Translates pre-version-6 flag bits into the current layout, always setting 0x10. For f=0x0E:
// 0x08 adds 0x100, 0x02 and 0x04 together add 0x01, and a clear 0x200 adds 0x02, which gives
// 0x113.
u32 ConvertOldMaterialFlags(u32 f) {
  u32 out = 0x10;
  if (f & 0x08) out |= 0x100;
  if (f & 0x10) out |= 0x40;
  if (f & 0x20) out |= 0x800;
  if (!(f & 0x200)) out |= 0x02;
  if ((f & 0x06) == 0x06) out |= 0x01;
  if (f & 0x400) out |= 0x80;
  if (f & 0x01) out |= 0x1000;
  return out;
}

// Every version starts with the specular and emission colours. From version 6 a full flag word and
// fixed fields follow; older files carry a short flag value that decides which fields are present,
// and those flags are converted at the end.
bool RMaterial::Load(SceneReader& r) {
  SetDefaults();
  const u16 version = r.GetVersion();
  SetColour(specular, r.Read32());
  SetColour(emission, r.Read32());
  bool textured = false;
  u8 alpha;
  if (version >= 6) {
    u32 f = r.Read32();
    // Versions 6 to 8 have flag bits forced on.
    if (version == 6) f |= 0x810;
    if (version == 7 || version == 8) f |= 0x800;
    if (!(f & 0x20)) f |= 0x40;
    shininess = r.Read8();
    alpha = r.Read8();
    SetColour(ambient, r.Read32());
    SetColour(diffuse, r.Read32());
    // Flag 0x80 makes ambient a copy of diffuse.
    if (f & 0x80) std::memcpy(ambient, diffuse, sizeof ambient);
    // The fog range is stored only from version 7; before that, fogStart and fogEnd keep the
    // SetDefaults values.
    if (f & MATERIAL_OWN_FOG) {
      SetColour(fogColor, r.Read32());
      if (version >= 7) {
        fogStart = r.ReadF32();
        fogEnd = r.ReadF32();
      }
    } else {
      // Without its own fog the material gets black fog, carrying the material's alpha.
      fogColor[0] = fogColor[1] = fogColor[2] = 0.0f;
      fogColor[3] = alpha / 255.0f;
    }
    // The loop stops at the first failed read, but a failure inside ReadTextureRef is caught by
    // the final Ok() test.
    for (u32 i = 0; i < MATERIAL_MAP_COUNT && r.Ok(); ++i) ReadTextureRef(r, maps[i], textured, nullptr);
    if (textured) f |= MATERIAL_TEXTURED;
    flags = f;
  } else {
    // Versions 0 and 1 store one byte of flags, later versions four bytes.
    u32 f = version <= 1 ? r.Read8() : r.Read32();
    // The shininess byte is present only when 0x80 is set.
    shininess = (f & 0x80) ? r.Read8() : 0;
    alpha = r.Read8();
    // With 0x01 and not 0x80, no colours are stored and both colours are white.
    if ((f & 0x01) && !(f & 0x80)) {
      SetColour(ambient, 0xFFFFFFFF);
      SetColour(diffuse, 0xFFFFFFFF);
    } else {
      SetColour(ambient, r.Read32());
      SetColour(diffuse, r.Read32());
    }
    bool textureKey = false;
    // textureKey is set when a slot that was empty receives a texture whose flags carry 0x40.
    auto readMap = [&](u32 slot) {
      u32 texFlags = 0;
      const bool had = maps[slot] != nullptr;
      ReadTextureRef(r, maps[slot], textured, &texFlags);
      if (!had && maps[slot] && (texFlags & 0x40)) textureKey = true;
    };
    bool ownFog = false;
    // Versions 2 and older store at most map 0 (when 0x01 is set) and map 4 (alongside the fog
    // colour under 0x08).
    if (version <= 2) {
      if (f & 0x01) readMap(0);
      if (f & 0x08) {
        SetColour(fogColor, r.Read32());
        ownFog = true;
        readMap(4);
      }
    } else {
      if (f & 0x08) {
        SetColour(fogColor, r.Read32());
        ownFog = true;
      }
      for (u32 i = 0; i < MATERIAL_MAP_COUNT && r.Ok(); ++i) readMap(i);
    }
    // Setting 0x200 keeps ConvertOldMaterialFlags from adding 0x02, and 0x30 makes it add 0x40 and
    // 0x800.
    f |= 0x200;
    if (alpha < 255 || textureKey) f |= 0x40;
    f |= 0x30;
    if (shininess == 0) f &= ~0x80u;
    if (!ownFog) {
      fogColor[0] = fogColor[1] = fogColor[2] = 0.0f;
      fogColor[3] = alpha / 255.0f;
    }
    // Old files store no fog range, so a fixed one is used.
    fogStart = 256.0f;
    fogEnd = 128000.0f;
    flags = ConvertOldMaterialFlags(f);
  }
  // The single alpha byte becomes the alpha of specular, ambient and diffuse; emission keeps its
  // own.
  const f32 a = alpha / 255.0f;
  specular[3] = ambient[3] = diffuse[3] = a;
  // Fail logs a reason only when no earlier failure did.
  return r.Ok() || r.Fail("material record cut short");
}

// ---------------------------------------------------------------------------
// Primitives

namespace {

// Rebuilds an old shadow record list ({u32 n; n x 20 bytes}) into the
// in-memory shadow data ({u32 n; n x 60 bytes; u32 0}).
bool RebuildOldShadow(SceneReader& r, Primitive& p, const RMesh* mesh) {
  // Old records name positions of the head mesh, so the shared position array must exist.
  if (!mesh || !mesh->positions) return r.Fail("old shadow primitive without shared positions");
  if (p.vertexBytes < 4) return r.Fail("old shadow primitive without a count");
  const u32 n = ReadLE32(p.vertices);
  // Computed in 64 bits, so that a huge count cannot wrap around and pass the check.
  if (static_cast<u64>(n) * kOldShadowBytes > p.vertexBytes - 4)
    return r.Fail("old shadow primitive: %u triangles pass its data", n);
  // 4 count bytes, n records of SHADOW_RECORD_SIZE and a 4-byte zero terminator. For example, n=2
  // gives 8 + 120 = 128 bytes.
  const u64 size = 8 + static_cast<u64>(n) * SHADOW_RECORD_SIZE;
  MallocBlock rebuilt(static_cast<u8*>(std::malloc(size)));
  if (!rebuilt) return r.Fail("out of memory for shadow data");
  u8* out = rebuilt.get();
  std::memcpy(out, &n, 4);
  for (u32 i = 0; i < n; ++i) {
    const u8* in = p.vertices + 4 + i * kOldShadowBytes;
    u8* rec = out + 4 + i * SHADOW_RECORD_SIZE;
    RVector corner[3];
    for (int c = 0; c < 3; ++c) {
      const u16 index = ReadLE16(in + c * 2);
      // Each index is checked before it is used to read positions.
      if (index >= mesh->positionCount)
        return r.Fail("old shadow triangle %u: position %u of %u", i, index, mesh->positionCount);
      corner[c] = mesh->positions[index];
      // Record bytes 0 to 35 hold the three corners, 36 to 51 the plane, and 52 to 59 the four
      // kept values.
      std::memcpy(rec + c * 12, &corner[c], 12);
    }
    f32 plane[4];
    // A plane is computed only when there are at least two triangles. A degenerate triangle is
    // logged and keeps the zero plane from ShadowPlane.
    if (n >= 2 && !ShadowPlane(corner[0], corner[1], corner[2], plane))
      LogError(LOG_ENGINE, "Error: invalid shadow poly!!! use New Exporter");
    if (n < 2) plane[0] = plane[1] = plane[2] = plane[3] = 0.0f;
    std::memcpy(rec + 36, plane, 16);
    const u16 kept[4] = {ReadLE16(in + 6), ReadLE16(in + 8), ReadLE16(in + 10), ReadLE16(in + 18)};
    std::memcpy(rec + 52, kept, 8);
  }
  std::memset(out + 4 + static_cast<u64>(n) * SHADOW_RECORD_SIZE, 0, 4);
  // Data carved from the kept bytes belongs to the scene's block and is not freed; the rebuilt
  // block is malloc'd, so the borrow flag is cleared.
  if (!(p.borrowed & PRIM_BORROWS_VERTICES)) std::free(p.vertices);
  p.borrowed &= static_cast<u8>(~PRIM_BORROWS_VERTICES);
  p.vertices = rebuilt.release();
  p.vertexBytes = static_cast<u32>(size);
  p.stride = SHADOW_RECORD_SIZE;
  return true;
}

// Shadow data as the draw code walks it: {u32 n; n records; u32 0}.
bool CheckShadowData(const Primitive& p) {
  // Requires the count and its records to fit inside vertexBytes.
  if (p.vertexBytes < 4 || !p.vertices) return false;
  const u32 n = ReadLE32(p.vertices);
  return static_cast<u64>(n) * SHADOW_RECORD_SIZE + 4 <= p.vertexBytes;
}

}  // namespace

// The smallest byte count a primitive record can have in this version, used to refuse primitive
// counts that cannot fit. For example, version 14 with the speed field gives 12+4+12+4+1+4 = 37.
u32 SceneReader::LeastPrimitiveBytes(u16 version, bool withSpeed) {
  u32 bytes = 2 + 2 + 4 + 4;                 // vertex count, stride, material, type
  if (version >= 5) bytes += 4;              // vertex data size
  if (version >= 6) bytes += 12;             // centre
  if (version >= 7 && withSpeed) bytes += 4; // texture speed
  if (version >= 11) bytes += 1;             // priority
  if (version >= 14) bytes += 4;             // index data size
  return bytes;
}

// The field order is: vertex count, stride, priority (from version 11), index size (from 14),
// index data, texture speed (from 7, when the head mesh has no shared positions), vertex data,
// material, type and centre (from 6). Data carved from the kept bytes is marked in borrowed, so
// that it is not freed.
bool Primitive::Load(SceneReader& r, RMesh* mesh) {
  const u16 version = r.GetVersion();
  const RMesh::Skin* skin = mesh ? mesh->skin : nullptr;
  // The fixed fields read where they lie when they are all at hand, one by
  // one otherwise (a short file then fails at the field it cuts).
  const u32 headBytes = 4 + (version >= 11 ? 1 : 0) + (version >= 14 ? 4 : 0);
  u16 fileStride;
  if (const u8* head = r.InPlace(headBytes)) {
    vertexCount = ReadLE16(head);
    fileStride = ReadLE16(head + 2);
    // The stride is kept in a byte.
    if (fileStride > 255) return r.Fail("primitive stride %u does not fit a byte", fileStride);
    priority = version >= 11 ? head[4] : 0;
    if (version >= 14) indexBytes = ReadLE32(head + 5);
  } else {
    vertexCount = r.Read16();
    fileStride = r.Read16();
    if (fileStride > 255) return r.Fail("primitive stride %u does not fit a byte", fileStride);
    priority = version >= 11 ? r.Read8() : 0;
    if (version >= 14) indexBytes = r.Read32();
  }
  stride = static_cast<u8>(fileStride);
  if (version >= 14) {
    if (indexBytes) {
      bool carved = false;
      indices = r.ReadBlock(indexBytes, nullptr, &carved);
      if (carved) borrowed |= PRIM_BORROWS_INDICES;
      if (!indices) return r.Fail("index data of %u bytes cut short", indexBytes);
    }
  } else if (skin && vertexCount) {
    indexBytes = static_cast<u32>(vertexCount) * 2;
    bool carved = false;
    indices = r.ReadBlock(indexBytes, nullptr, &carved);
    if (carved) borrowed |= PRIM_BORROWS_INDICES;
    if (!indices) return r.Fail("skin slots cut short");
  }
  // The block check reads the vertex data where the copy read it from while
  // it is still there (in the cache), not the copy.
  SceneReader::BlockSource vertexSource;
  texSpeed = 1.0f;
  if (version >= 7 && (!mesh || mesh->positionCount == 0)) texSpeed = r.ReadF32();
  // Version 4 and older store no vertex data size. The data is placed after a 4-byte header
  // holding the count, with 4 zero bytes after it: 10 vertices of stride 24 give 240 + 8 = 248
  // bytes.
  if (version <= 4) {
    const u32 bytes = static_cast<u32>(vertexCount) * stride;
    // Checked before the allocation, so a bad count cannot ask for memory beyond the file.
    if (bytes > r.Remaining()) return r.Fail("vertices of %u bytes pass the end of the file", bytes);
    vertexBytes = bytes + 8;
    vertices = static_cast<u8*>(std::malloc(vertexBytes));
    if (!vertices) return r.Fail("out of memory for vertices");
    std::memset(vertices, 0, vertexBytes);
    std::memcpy(vertices, &vertexCount, 2);
    if (!r.ReadBytes(vertices + 4, bytes)) return false;
  } else {
    vertexBytes = r.Read32();
    if (vertexBytes) {
      bool carved = false;
      vertices = r.ReadBlock(vertexBytes, &vertexSource, &carved);
      if (carved) borrowed |= PRIM_BORROWS_VERTICES;
      if (!vertices) return r.Fail("vertex data of %u bytes cut short", vertexBytes);
    }
  }
  u32 materialIndex, fileType;
  if (const u8* tail = r.InPlace(version >= 6 ? 20 : 8)) {
    materialIndex = ReadLE32(tail);
    fileType = ReadLE32(tail + 4);
    for (int k = 0; k < 3; ++k) centre[k] = version >= 6 ? SceneReader::FloatAt(tail + 8 + 4 * k) : 0.0f;
  } else {
    materialIndex = r.Read32();
    fileType = r.Read32();
    if (version >= 6) r.ReadFloats(centre, 3);
    else centre[0] = centre[1] = centre[2] = 0.0f;
  }
  if (!r.Ok()) return false;

  // Inside a scene the index must name one of its materials; those are filled in later by
  // RMaterial::Load, but the slots already exist.
  if (r.materials) {
    if (materialIndex >= r.materialCount)
      return r.Fail("material %u of %u", materialIndex, r.materialCount);
    material = &r.materials[materialIndex];
  } else if (r.inScene) {
    material = nullptr;
  } else {
    // Partition records keep the index; such primitives are not drawn.
    material = reinterpret_cast<RMaterial*>(static_cast<uintptr_t>(materialIndex));
  }
  // Bit 0x40 of the type is a flag; the rest indexes the draw table.
  const u32 drawType = fileType & ~0x40u;
  if (drawType >= DRAW_TYPE_COUNT) return r.Fail("draw type %u outside the table", fileType);
  format = GetDrawFormat(drawType);
  if (fileType & 0x40) format |= PRIM_TYPE_HIGH;
  type = static_cast<u8>(drawType);

  // Shadow primitives return before the vertex block check.
  if (format & PRIM_SHADOW) {
    if (version <= 6) {
      if (mesh && mesh->primitiveCount != 1)
        LogError(LOG_ENGINE, "%s: more than one shadow primitive in a mesh", r.FileName());
      if (!RebuildOldShadow(r, *this, mesh)) return false;
    } else if (!CheckShadowData(*this)) {
      return r.Fail("shadow data cut short");
    }
    return true;
  }
  if (format & PRIM_PHYSICS) return true;  // read by the physics code, never drawn
  if (drawType == DRAW_SKINNED) {
    if (!CheckSkinnedBones(r.nodeCount)) return r.Fail("skinned draw data out of bounds");
    return true;
  }
  // Still gives the window bytes only when they still hold the block; otherwise the block itself
  // is checked.
  const u8* checked = r.Still(vertexSource);
  if (vertexBytes && !CheckBlocks(checked ? checked : vertices)) return r.Fail("vertex blocks of a type %u primitive are broken", drawType);
  return true;
}

// ---------------------------------------------------------------------------
// Meshes

bool SceneReader::ReadSkin(RMesh& mesh, s16 boneCount) {
  // Bones name nodes, so a skin needs the scene's node array.
  const u16 version = GetVersion();
  if (!nodes) return Fail("skinned mesh in a scene without nodes");
  RMesh::Skin* skin = new (std::nothrow) RMesh::Skin();
  if (!skin) return Fail("out of memory for a skin");
  // The skin is attached at once, so on a later failure it is already held by the mesh.
  mesh.skin = skin;
  skin->nodes = nodes;
  skin->nodeCount = static_cast<u16>(nodeCount);
  if (version >= 10) skin->bufferSize = Read16();
  // Each bone takes at least 4 bytes (its node and count), which bounds the allocation.
  if (static_cast<u32>(boneCount) * 4 > Remaining())
    return Fail("%d bones cannot fit the %u bytes left", boneCount, Remaining());
  skin->bones = new (std::nothrow) RMesh::Bone[boneCount];
  if (!skin->bones) return Fail("out of memory for %d bones", boneCount);
  skin->boneCount = static_cast<u16>(boneCount);
  for (s16 b = 0; b < boneCount; ++b) {
    RMesh::Bone& bone = skin->bones[b];
    bone.node = Read16();
    const u16 rawCount = Read16();
    if (!Ok()) return false;
    if (bone.node >= nodeCount) return Fail("bone %d names node %u of %u", b, bone.node, nodeCount);
    // From version 10 the count is signed and must not be negative; older files take it unsigned.
    if (version >= 10 && static_cast<s16>(rawCount) < 0) return Fail("bone %d has %d skin vertices", b, static_cast<s16>(rawCount));
    const u32 recordBytes = version >= 10 ? kSkinVertexBytes : kOldSkinVertexBytes;
    // 64-bit product, checked before the allocation.
    if (static_cast<u64>(rawCount) * recordBytes > Remaining())
      return Fail("bone %d: %u skin vertices pass the end of the file", b, rawCount);
    if (rawCount == 0) continue;
    bone.vertices = static_cast<RMesh::SkinVertex*>(std::malloc(sizeof(RMesh::SkinVertex) * rawCount));
    if (!bone.vertices) return Fail("out of memory for skin vertices");
    bone.count = rawCount;
    for (u16 i = 0; i < rawCount; ++i) {
      RMesh::SkinVertex& v = bone.vertices[i];
      ReadFloats(v.position, 3);
      if (version >= 10) {
        ReadFloats(v.normal, 3);
        v.weight = ReadF32();
        v.slot = Read16();
        v.unused = Read16();
      } else {
        // Old normals are signed bytes taken as floats without scaling, and the weight byte maps
        // 255 to 1.0; the two bytes after the slot are skipped.
        for (int k = 0; k < 3; ++k) v.normal[k] = static_cast<f32>(static_cast<s8>(Read8()));
        v.weight = Read8() / 255.0f;
        v.slot = Read16();
        v.unused = 0;
        Read16();
      }
      // A non-finite weight is stored as 0.
      if (!std::isfinite(v.weight)) v.weight = 0.0f;
    }
  }
  return Ok();
}

// Reads one mesh record into mesh. Its primitives take the head mesh's shared positions and skin,
// so morph elements are read against the mesh they morph. more reports whether another element
// follows.
bool SceneReader::ReadMesh(RMesh& mesh, RMesh& head, bool& more) {
  const u16 version = GetVersion();
  more = false;
  const u16 positionCount = Read16();
  if (positionCount) {
    const u16 normalCount = Read16();
    if (!Ok()) return false;
    // Positions take 12 bytes each and normals (packed into a u32) 4, checked before either
    // allocation.
    if (static_cast<u32>(positionCount) * 12 + static_cast<u32>(normalCount) * 4 > Remaining())
      return Fail("%u positions and %u normals pass the end of the file", positionCount, normalCount);
    mesh.positions = static_cast<RVector*>(std::malloc(sizeof(RVector) * positionCount));
    if (!mesh.positions) return Fail("out of memory for positions");
    mesh.positionCount = positionCount;
    for (u16 i = 0; i < positionCount; ++i) ReadFloats(&mesh.positions[i].x, 3);
    if (normalCount) {
      mesh.normals = static_cast<u32*>(std::malloc(sizeof(u32) * normalCount));
      if (!mesh.normals) return Fail("out of memory for normals");
      mesh.normalCount = normalCount;
      for (u16 i = 0; i < normalCount; ++i) mesh.normals[i] = Read32();
    }
  }
  // Read signed so that a negative count can be refused.
  const s16 boneCount = static_cast<s16>(Read16());
  if (!Ok()) return false;
  if (boneCount < 0) {
    LogError(LOG_ENGINE, "  bones not valid. Re-export data");
    return Fail("negative bone count %d", boneCount);
  }
  if (boneCount > 0 && !ReadSkin(mesh, boneCount)) return false;

  const u16 primitiveCount = Read16();
  const u16 flags = Read16();
  if (!Ok()) return false;
  // The own-position bit says who owns the placement: only the reader sets it.
  mesh.flags = static_cast<u16>(flags & ~MESH_OWN_POSITION);
  // Whether each primitive stores a texture speed depends on the head mesh, as in Primitive::Load.
  const u32 leastPrimitive = LeastPrimitiveBytes(version, version >= 7 && head.positionCount == 0);
  // The 64-bit product is checked before the primitive array is allocated.
  if (static_cast<u64>(primitiveCount) * leastPrimitive > Remaining())
    return Fail("%u primitives cannot fit the %u bytes left", primitiveCount, Remaining());
  if (primitiveCount) {
    mesh.primitives = new (std::nothrow) Primitive[primitiveCount];
    if (!mesh.primitives) return Fail("out of memory for %u primitives", primitiveCount);
    mesh.primitiveCount = primitiveCount;
    for (u16 i = 0; i < primitiveCount; ++i)
      if (!mesh.primitives[i].Load(*this, &head)) return Fail("primitive %u", i);
  }

  // With nodes, the mesh is placed by a node index; without them it gets a position of its own,
  // read as floats from version 7 and as integers before.
  if (nodes) {
    const u32 node = Read32();
    if (!Ok()) return false;
    if (node >= nodeCount) return Fail("mesh placed by node %u of %u", node, nodeCount);
    mesh.placement = &nodes[node];
  } else {
    RVector* own = static_cast<RVector*>(std::calloc(1, sizeof(RVector)));
    if (!own) return Fail("out of memory for a position");
    mesh.placement = own;
    mesh.flags |= MESH_OWN_POSITION;
    if (version >= 7) {
      ReadFloats(&own->x, 3);
    } else {
      own->x = static_cast<f32>(ReadS32());
      own->y = static_cast<f32>(ReadS32());
      own->z = static_cast<f32>(ReadS32());
    }
  }
  ReadFloats(mesh.box, 6);
  if (version >= 11) {
    // From version 11 a non-negative value means a morph element follows; the weight is clamped to
    // [0, 1].
    more = ReadS32() >= 0;
    mesh.weight = Clamp01(ReadF32());
  }
  if (!Ok()) return false;

  // Skin slots: the buffer of old files is sized by the index data.
  if (RMesh::Skin* skin = mesh.skin) {
    // Before version 10 the buffer is sized as the largest index plus one. Indices {3, 7, 2} give
    // 8; no index data gives 0.
    if (version <= 9) {
      s32 largest = -1;
      for (u16 i = 0; i < mesh.primitiveCount; ++i) {
        const Primitive& p = mesh.primitives[i];
        for (u32 k = 0; k + 2 <= p.indexBytes; k += 2) {
          const s32 v = ReadLE16(p.indices + k);
          if (v > largest) largest = v;
        }
      }
      skin->bufferSize = static_cast<u16>(largest + 1);
    }
    if (!skin->Check()) return Fail("skin names slots or nodes outside its buffer or node array");
    for (u16 i = 0; i < mesh.primitiveCount; ++i) {
      const Primitive& p = mesh.primitives[i];
      // Special, indexed and skinned primitives are left out of the slot check.
      if (p.IsSpecial() || (p.format & PRIM_INDEXED) || p.type == DRAW_SKINNED) continue;
      if (!p.CheckSkinSlots(skin->bufferSize)) return Fail("primitive %u: skin slots outside the buffer", i);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Nodes

bool SceneReader::ReadNodes() {
  const u16 version = GetVersion();
  // All nodes are reset first, since a node may name a parent later in the array.
  for (u32 i = 0; i < nodeCount; ++i) nodes[i].Reset();
  for (u32 i = 0; i < nodeCount && Ok(); ++i) {
    RPivot& node = nodes[i];
    s32 parent;
    if (version <= 6) {
      // Version 6 and older: a fixed-point rotation (4096 stands for 1.0), integer positions, and
      // a local transform marked valid.
      for (int k = 0; k < 9; ++k) node.localRotation.m[k] = static_cast<f32>(ReadS32()) / 4096.0f;
      node.transform.position.x = static_cast<f32>(ReadS32());
      node.transform.position.y = static_cast<f32>(ReadS32());
      node.transform.position.z = static_cast<f32>(ReadS32());
      node.flags = PIVOT_LOCAL_VALID;
      parent = ReadS32();
    } else if (version == 7) {
      // Version 7: a 3x3 matrix and a translation, with a fixed scale of 1.
      RMatrix m;
      ReadFloats(m.m, 9);
      ReadFloats(m.t, 3);
      node.transform.SetMatrixNoScale(m);
      node.transform.scale.Set(1.0f, 1.0f, 1.0f);
      parent = ReadS32();
    } else {
      // Version 8 and later: Euler angles, position and scale; from version 13 they are followed
      // by length-prefixed bytes that are skipped.
      RVector euler;
      ReadFloats(&euler.x, 3);
      node.transform.rotation.SetEuler(euler);
      ReadFloats(&node.transform.position.x, 3);
      ReadFloats(&node.transform.scale.x, 3);
      parent = ReadS32();
      if (version >= 13) Skip(Read8());
    }
    if (!Ok()) return false;
    // Up to version 7 any negative parent means a root; later only -1 does.
    if (version <= 7 && parent < 0) parent = -1;
    if (parent < -1 || parent >= static_cast<s32>(nodeCount)) {
      LogError(LOG_ENGINE, "%s: invalid parent pivot. Scene corrupted?", FileName());
      return Fail("node %u has parent %d of %u", i, parent, nodeCount);
    }
    node.parent = parent >= 0 ? &nodes[parent] : nullptr;
  }
  if (!Ok()) return false;
  // A parent chain that comes back to itself would never end: walk each
  // chain once, marking nodes in progress (1) and settled (2).
  MallocBlock marks(static_cast<u8*>(std::calloc(nodeCount ? nodeCount : 1, 1)));
  if (!marks) return Fail("out of memory for %u nodes", nodeCount);
  u8* state = marks.get();
  bool loop = false;
  for (u32 i = 0; i < nodeCount && !loop; ++i) {
    u32 at = i;
    // Walks up the chain, marking nodes until it reaches a root or a node already marked.
    while (state[at] == 0) {
      state[at] = 1;
      if (!nodes[at].parent) break;
      at = static_cast<u32>(nodes[at].parent - nodes);
    }
    // Stopped on a node of this walk that has a parent: it was entered twice.
    if (state[at] == 1 && nodes[at].parent) loop = true;
    // Settles this walk's nodes, so no node is walked twice and the whole check is linear.
    for (u32 j = i; state[j] == 1; j = static_cast<u32>(nodes[j].parent - nodes)) {
      state[j] = 2;
      if (!nodes[j].parent) break;
    }
  }
  if (loop) {
    LogError(LOG_ENGINE, "%s: invalid parent pivot. Scene corrupted?", FileName());
    return Fail("the node parents form a loop");
  }
  return true;
}

// ---------------------------------------------------------------------------
// The file

namespace {

// Fills scene from the reader. When trailer is given and at least 4 bytes are left at the end, the
// last u32 is stored there.
bool ReadScene(RScene& scene, SceneReader& r, u32* trailer) {
  u32 version = 0;
  char signature[4] = {0, 0, 0, 0};
  const u32 begin = r.Tell();
  // Without the signature the file starts over at version 0.
  if (r.Remaining() >= 4 && r.ReadBytes(signature, 4) && std::memcmp(signature, "Vtsk", 4) == 0) {
    version = r.Read32();
  } else {
    r.SeekTo(begin);
  }
  if (!r.Ok()) return false;
  // A content byte from version 12.
  const u8 content = version >= 12 ? r.Read8() : 0;
  const s16 rawMeshes = static_cast<s16>(r.Read16());
  const u16 nodeCount = r.Read16();
  // Two header bytes are skipped.
  r.Skip(2);
  const u16 materialCount = r.Read16();
  if (!r.Ok()) return false;
  u32 meshCount = static_cast<u16>(rawMeshes);
  // A negative mesh count marks a version 1 file: -3 means 3 meshes.
  if (rawMeshes < 0) {
    version = 1;
    meshCount = static_cast<u32>(-static_cast<s32>(rawMeshes));
  }
  // Newer versions are read as the latest one.
  if (version > SCENE_VERSION_LATEST) version = SCENE_VERSION_LATEST;
  r.SetVersion(static_cast<u16>(version));
  const bool meshesOnly = version >= 12 && content == SCENE_CONTENT_MESHES_ONLY;
  const bool readNodes = !(version >= 8 && meshesOnly);
  const bool readMaterials = version >= 1 && !meshesOnly;
  // The smallest record of each kind: counts that cannot fit the file are
  // refused before anything is allocated for them. Elements without records
  // of their own (the meshes of a file before version 4, the materials of
  // version 0, the nodes and materials of a meshes-only file) are held by
  // nothing but the header: no more of them than there are bytes after it,
  // or eight bytes would have us build tens of thousands of empty ones.
  {
    const u64 meshBytes = version >= 4 ? 36 : 0;
    // Nodes take 52 bytes up to version 7, 40 from version 8 and 41 from version 13, matching
    // ReadNodes.
    const u64 nodeBytes = !readNodes ? 0 : version <= 7 ? 52 : version >= 13 ? 41 : 40;
    const u64 materialBytes = !readMaterials ? 0 : SceneReader::LeastMaterialBytes(static_cast<u16>(version));
    const u64 least = meshBytes * meshCount + nodeBytes * nodeCount + materialBytes * materialCount;
    // Each element with no record of its own counts as one byte against the bytes left.
    const u64 withoutRecords = (meshBytes ? 0 : meshCount) + (nodeBytes ? 0 : nodeCount) +
                               (materialBytes ? 0 : materialCount);
    if (least > r.Remaining() || withoutRecords > r.Remaining())
      return r.Fail("%u meshes, %u nodes and %u materials cannot fit the %u bytes left", meshCount, nodeCount,
                    materialCount, r.Remaining());
  }

  if (meshCount) {
    scene.meshes = new (std::nothrow) RMesh[meshCount];
    if (!scene.meshes) return r.Fail("out of memory for %u meshes", meshCount);
    scene.meshCount = static_cast<u16>(meshCount);
  }
  if (nodeCount) {
    scene.nodes = new (std::nothrow) RPivot[nodeCount];
    if (!scene.nodes) return r.Fail("out of memory for %u nodes", nodeCount);
    scene.nodeCount = nodeCount;
    // The nodes are reset and the materials set to defaults, so nothing not yet read is left
    // undefined.
    for (u16 i = 0; i < nodeCount; ++i) scene.nodes[i].Reset();
  }
  if (materialCount) {
    scene.materials = new (std::nothrow) RMaterial[materialCount];
    if (!scene.materials) return r.Fail("out of memory for %u materials", materialCount);
    scene.materialCount = materialCount;
    for (u16 i = 0; i < materialCount; ++i) scene.materials[i].SetDefaults();
  }
  // Meshes and primitives read next bind to these arrays through the reader.
  r.nodes = scene.nodes;
  r.nodeCount = scene.nodeCount;
  r.materials = scene.materials;
  r.materialCount = scene.materialCount;
  r.inScene = true;

  // Files before version 4 have no mesh records, so their meshes stay empty.
  if (version >= 4) {
    for (u32 i = 0; i < meshCount; ++i) {
      RMesh& head = scene.meshes[i];
      bool more = false;
      if (!r.ReadMesh(head, head, more)) return r.Fail("mesh %u", i);
      // Counted now, while the vertex blocks just read are in the cache.
      for (u16 p = 0; p < head.primitiveCount; ++p) head.primitives[p].CountNullStats();
      RMesh* tail = &head;
      u32 chainLength = 0;
      while (more) {
        // The chain is bounded at 0xFFFF elements.
        if (++chainLength > 0xFFFF) return r.Fail("mesh %u: morph chain does not end", i);
        RMesh* element = new (std::nothrow) RMesh();
        if (!element) return r.Fail("out of memory for a morph element");
        // Each element is linked before it is read, so a failed element is still held by the
        // chain.
        tail->next = element;
        tail = element;
        if (!r.ReadMesh(*element, head, more)) return r.Fail("mesh %u, morph element %u", i, chainLength);
        // Morphing copies and blends element data over the drawn mesh: the
        // layouts must match.
        bool same = element->primitiveCount == head.primitiveCount && !element->skin == !head.skin;
        for (u16 p = 0; same && p < head.primitiveCount; ++p)
          same = element->primitives[p].vertexBytes == head.primitives[p].vertexBytes &&
                 element->primitives[p].format == head.primitives[p].format;
        if (same && head.skin) {
          same = element->skin->boneCount == head.skin->boneCount;
          for (u16 b = 0; same && b < head.skin->boneCount; ++b)
            same = element->skin->bones[b].count == head.skin->bones[b].count;
        }
        if (!same) return r.Fail("mesh %u: morph element %u differs from the drawn mesh", i, chainLength);
      }
      // A mesh with a chain is marked for its first morph update.
      if (head.next) head.flags |= MESH_MORPH_DIRTY;
    }
  }

  // The nodes are read after the meshes; UpdateNodes runs whether or not they were read.
  if (readNodes && !r.ReadNodes()) return false;
  scene.UpdateNodes();

  if (readMaterials) {
    for (u16 i = 0; i < materialCount; ++i)
      if (!scene.materials[i].Load(r)) return r.Fail("material %u", i);
  }

  for (u32 i = 0; i < scene.meshCount; ++i) {
    RMesh& mesh = scene.meshes[i];
    // A mesh placed by a node whose first primitive is physics marks that node for physics.
    if (!(mesh.flags & MESH_OWN_POSITION) && mesh.primitiveCount && (mesh.primitives[0].format & PRIM_PHYSICS)) {
      if (RPivot* node = mesh.GetNode()) node->flags |= PIVOT_PHYSICS;
    }
    for (u16 p = 0; p < mesh.primitiveCount; ++p)
      mesh.primitives[p].Prepare(static_cast<u8>(mesh.GetPriority()), static_cast<s32>(version), false);
  }
  if (trailer && r.Remaining() >= 4) *trailer = r.Read32();
  return r.Ok();
}

}  // namespace

namespace {

// A scene of kept bytes: the file's bytes read into a block of its own the
// scene keeps (its vertex and index blocks lie in it), in pieces of at least
// pieceBytes (0: the reader's choice).
bool ReadKept(RScene& scene, RFileMEM& file, const char* name, u32* trailer, u32 pieceBytes) {
  const u32 size = file.Length();
  // At least one byte, so an empty file still gets a block.
  std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[size ? size : 1]);
  if (!bytes) {
    LogError(LOG_ENGINE, "%s: out of memory for the %u bytes of the file", name, size);
    return false;
  }
  // The scene holds the bytes before anything is carved from them, and lets
  // them go only after its meshes (RScene::Free).
  scene.fileBytes = std::move(bytes);
  SceneReader reader(file, name, scene.fileBytes.get(), size, pieceBytes);
  return ReadScene(scene, reader, trailer);
}

}  // namespace

// Unloads any previous scene first. A nonzero windowBytes reads through a window of about that
// size; zero copies the file into bytes the scene keeps, loaded in pieces of pieceBytes.
bool RScene::LoadMemory(const void* data, u32 size, const char* fileName, u32* trailer, u32 windowBytes,
                        u32 pieceBytes) {
  Unload();
  RFileMEM file;
  // A null data pointer or a failed open also fails here, after the old scene has been unloaded.
  if (!data || file.OpenMemory(data, size) < 0) {
    LogError(LOG_ENGINE, "%s: cannot read the scene", fileName ? fileName : "(scene)");
    return false;
  }
  BlueRoses::ResetLoadStats();
  const char* name = fileName ? fileName : "(scene)";
  bool ok;
  if (windowBytes) {
    SceneReader reader(file, name, windowBytes);
    ok = ReadScene(*this, reader, trailer);
  } else {
    ok = ReadKept(*this, file, name, trailer, pieceBytes);
  }
  file.Close();
  // Load statistics are reported only for a scene that loaded.
  if (ok) BlueRoses::ReportLoadStats(name);
  return ok;
}

// A null name returns false before anything is unloaded. A file always loads as kept bytes, in
// pieces of the reader's choosing.
bool RScene::LoadFile(const char* fileName, u32* trailer) {
  if (!fileName) return false;
  Unload();
  BlueRoses::ResetLoadStats();
  RFileMEM file;
  // A disk file in a few large reads, an archive entry in one copy, into
  // the bytes the scene keeps.
  if (file.Open(fileName, RFILE_READ | RFILE_UNBUFFERED) < 0) return false;
  const bool ok = ReadKept(*this, file, fileName, trailer, 0);
  file.Close();
  if (ok) BlueRoses::ReportLoadStats(fileName);
  return ok;
}
