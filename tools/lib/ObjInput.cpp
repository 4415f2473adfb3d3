/*
 * Turns Wavefront OBJ text and its MTL libraries into a SceneDesc. ReadObjScene reads the file and
 * hands the text to ReadObjText, which runs one ObjReader. LineReader splits the text into
 * statements, and Statement fills the position, texture and normal lists. For each face, Face
 * resolves the indices and appends fan triangles to a per-material PrimBuild of the current
 * MeshBuild. mtllib statements call ReadMtl, which appends to the material list that usemtl looks
 * up by name. After the last statement, Build packs each mesh with faces into vertex blocks with
 * bounds and converts every material with ToScene; each failure writes one message through a Where
 * into the caller's error string.
 */
#include "tools/lib/ObjInput.h"

#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/HostFile.h"
#include "engine/render/VertexDraw.h"

namespace {

// These are the draw types chosen per primitive in Build, each paired with the per-vertex stride
// that follows it.
constexpr u32 kTypeN = 20;     // float triangle lists: normal, position
constexpr u32 kTypeTN = 21;    // float triangle lists: texture, normal, position
constexpr u32 kStrideN = 16;
constexpr u32 kStrideTN = 20;
// Primitives are filled three corners at a time, so a full one holds exactly 65535 = 3 × 21845
// vertices, which also fits the u16 vertexCount.
constexpr u32 kMaxBlockVertices = 65535;  // a multiple of 3
constexpr u32 kMaxMeshes = 32767;         // the file's mesh count is signed
// This caps both the primitives per mesh (checked in Face) and the materials (checked in Build).
constexpr u32 kMaxCount = 65535;
constexpr u32 kTextureRepeat = 12;

// One input file being read, for the messages.
struct Where {
  std::string file;
  int line = 0;
  std::string* error;
  // Writes "file:line N: reason", or "file: reason" while line is 0, into the shared error string,
  // and returns false so callers can return its result directly.
  bool Fail(const std::string& why) const {
    *error = file + (line ? ":line " + std::to_string(line) : std::string()) + ": " + why;
    return false;
  }
};

// The lines of a text, comments ('#') removed, continued lines ('\' at the
// end) joined; each call gives the words of the next non-empty line.
class LineReader {
 public:
  // Keeps references, so the text and where must outlive the reader; where.line is updated on each
  // Next for the messages of the caller.
  LineReader(const std::string& text, Where& where) : m_text(text), m_where(where) {}
  bool Next(std::vector<std::string>& words) {
    while (m_at < m_text.size()) {
      std::string line;
      // A joined line is reported at the number of its first physical line.
      m_where.line = m_lineNo + 1;
      for (;;) {
        size_t end = m_text.find('\n', m_at);
        if (end == std::string::npos) end = m_text.size();
        std::string part = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        ++m_lineNo;
        // Strips a CR so files with CRLF endings split the same way.
        if (!part.empty() && part.back() == '\r') part.pop_back();
        // A trailing backslash joins the next line only when text follows it; the backslash
        // becomes a space so the words on either side stay apart.
        const bool more = !part.empty() && part.back() == '\\' && m_at < m_text.size();
        if (more) part.back() = ' ';
        line += part;
        if (!more) break;
      }
      // '#' is cut only after joining, so a comment that ends in a backslash also swallows the
      // next line.
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      words.clear();
      size_t i = 0;
      while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
      }
      // Blank and comment-only lines are skipped by looping; Next returns false only at the end of
      // the text.
      if (!words.empty()) return true;
    }
    return false;
  }
  // The text after the statement word, inner blanks kept.
  static std::string Rest(const std::vector<std::string>& words) {
    std::string s;
    for (size_t i = 1; i < words.size(); ++i) s += (i > 1 ? " " : "") + words[i];
    return s;
  }

 private:
  const std::string& m_text;
  Where& m_where;
  size_t m_at = 0;
  int m_lineNo = 0;
};

// The whole word must parse and the value must be finite, so "1e999", "nan" and "3x" are all
// refused.
bool Number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0 && std::isfinite(out);
}

// The numbers words[1 ..] into out: at least least of them, at most N, all
// of them numbers.
template <size_t N>
bool Numbers(const std::vector<std::string>& words, size_t least, double (&out)[N], const Where& at) {
  // words always holds the statement word, so n counts only the arguments. Entries of out past n
  // keep their old values, which is why callers zero them first.
  const size_t n = words.size() - 1;
  if (n < least || n > N)
    return at.Fail(words[0] + " takes " + std::to_string(least) +
                   (N > least ? " to " + std::to_string(N) : std::string()) + " numbers, not " + std::to_string(n));
  for (size_t i = 0; i < n; ++i)
    if (!Number(words[1 + i], out[i])) return at.Fail("'" + words[1 + i] + "' is not a number");
  return true;
}

// NaN and values ≤ 0 give 0, values ≥ 1 give 255, and others round to nearest: 0.5 → 127.5 + 0.5 →
// 128.
u32 ColourByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 1.0) return 255;
  return static_cast<u32>(v * 255.0 + 0.5);
}

// Red goes into the low byte and alpha into the high byte.
u32 ColourWord(const double rgb[3], double alpha) {
  return ColourByte(rgb[0]) | ColourByte(rgb[1]) << 8 | ColourByte(rgb[2]) << 16 | ColourByte(alpha) << 24;
}

// Keeps the trailing slash, so Folder("a/b.obj") + "c.mtl" is "a/c.mtl"; without a slash it is
// empty and the library name is used as given.
std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Drops the folder and the last extension but keeps a leading dot: "dir/x.tar.obj" → "x.tar",
// ".obj" → ".obj".
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

struct ObjMaterial {
  std::string name;
  // The defaults make an undeclared material opaque white with no specular or emission; hasKa
  // decides whether ambient falls back to kd.
  double kd[3] = {1, 1, 1}, ka[3] = {0, 0, 0}, ks[3] = {0, 0, 0}, ke[3] = {0, 0, 0};
  bool hasKa = false;
  double ns = 0, alpha = 1;
  bool unlit = false;
  std::string map;
};

// The scene material of an MTL material, in the flag and map rules of the version.
SceneMaterialDesc ToScene(const ObjMaterial& m, u32 version) {
  SceneMaterialDesc d;
  d.diffuse = ColourWord(m.kd, m.alpha);
  d.ambient = ColourWord(m.hasKa ? m.ka : m.kd, m.alpha);
  d.specular = ColourWord(m.ks, 1.0);
  d.emission = ColourWord(m.ke, 1.0);
  d.alpha = static_cast<u8>(ColourByte(m.alpha));
  // Ns is clamped to 0 .. 128 and rounded, so 37.6 → 38.
  d.shininess = static_cast<u8>(m.ns <= 0 ? 0 : m.ns >= 128 ? 128 : static_cast<u32>(m.ns + 0.5));
  const bool textured = !m.map.empty();
  // From version 6 on, the flags never carry a base-map bit; the map itself goes into maps[0] in
  // both branches.
  if (version >= 6) {
    d.flags = 0x10 | (m.unlit ? 0x80u : 0u);  // alpha blending, unlit
  } else {
    // Old flags: 0x01 a base map, 0x80 shininess and colours present, 0x400 unlit.
    d.flags = (textured ? 0x01u : 0u) | 0x80u | (m.unlit ? 0x400u : 0u);
  }
  if (textured) {
    d.maps[0].name = m.map;
    d.maps[0].flags = kTextureRepeat;
  }
  return d;
}

enum MtlResult { MTL_OK, MTL_UNREADABLE, MTL_BAD };

// The materials of an MTL file appended to materials; MTL_BAD with
// "<file>:line N: reason" in error.
MtlResult ReadMtl(const std::string& path, std::vector<ObjMaterial>& materials, std::string& error) {
  // Shares error with the caller, so a MTL_BAD message lands there directly; MTL_UNREADABLE leaves
  // error untouched for the caller to word.
  Where at{path, 0, &error};
  std::string text;
  if (ReadHostFile(path.c_str(), text) != 0) return MTL_UNREADABLE;
  auto fail = [&at](const std::string& why) {
    at.Fail(why);
    return MTL_BAD;
  };
  LineReader lines(text, at);
  std::vector<std::string> w;
  // Properties apply to the latest newmtl; m is re-pointed right after each emplace_back, so
  // growth of materials never leaves it stale.
  ObjMaterial* m = nullptr;
  double v[3] = {0};
  while (lines.Next(w)) {
    const std::string& k = w[0];
    if (k == "newmtl") {
      const std::string name = LineReader::Rest(w);
      if (name.empty()) return fail("newmtl without a name");
      // Names are checked against every material read so far, including those of earlier
      // libraries, because usemtl finds them by name alone.
      for (const ObjMaterial& other : materials)
        if (other.name == name) return fail("material '" + name + "' is defined twice");
      materials.emplace_back();
      m = &materials.back();
      m->name = name;
      continue;
    }
    const bool known = k == "Kd" || k == "Ka" || k == "Ks" || k == "Ke" || k == "Ns" || k == "d" || k == "Tr" ||
                       k == "illum" || k == "map_Kd";
    if (!known) continue;  // other properties have no place in a scene material
    if (!m) return fail(k + " before newmtl");
    if (k == "Kd" || k == "Ka" || k == "Ks" || k == "Ke") {
      if (w.size() > 1 && (w[1] == "spectral" || w[1] == "xyz")) return fail(k + " " + w[1] + " is not supported");
      // Numbers alone would accept two values, but a colour needs either one grey value or all
      // three.
      if (w.size() == 3) return fail(k + " takes 1 or 3 numbers, not 2");
      // v is reused between statements; with one value only v[0] is written, and the next line
      // overwrites v[1] and v[2].
      if (!Numbers(w, 1, v, at)) return MTL_BAD;
      if (w.size() == 2) v[1] = v[2] = v[0];  // one value: grey
      double* to = k == "Kd" ? m->kd : k == "Ka" ? m->ka : k == "Ks" ? m->ks : m->ke;
      for (int i = 0; i < 3; ++i) to[i] = v[i];
      if (k == "Ka") m->hasKa = true;
    } else if (k == "map_Kd") {
      if (w.size() < 2) return fail("map_Kd without a file name");
      // The last word is taken, so options before the file name are skipped, and a name containing
      // blanks keeps only its final word.
      m->map = w.back();
      if (m->map.size() > 255) return fail("texture name longer than 255 bytes");
    } else {
      // "d -halo 0.5": the option changes nothing here.
      std::vector<std::string> args(w);
      if (k == "d" && args.size() > 1 && args[1] == "-halo") args.erase(args.begin() + 1);
      double one[1] = {0};
      if (!Numbers(args, 1, one, at)) return MTL_BAD;
      v[0] = one[0];
      if (k == "Ns") m->ns = v[0];
      if (k == "d") m->alpha = v[0];
      // Tr is transparency, so Tr 0.25 gives alpha 0.75; whichever of d and Tr comes last wins.
      if (k == "Tr") m->alpha = 1.0 - v[0];
      // Only illum 0 marks the material unlit; any other value leaves it lit.
      if (k == "illum") m->unlit = v[0] == 0;
    }
  }
  return MTL_OK;
}

// One corner of a triangle as it goes into the vertex data.
struct ObjVertex {
  f32 position[3];
  f32 uv[2];
  f32 normal[3];
};

// One primitive being gathered: the corners of its triangles.
struct PrimBuild {
  u32 material = 0;
  bool textured = false;
  std::vector<ObjVertex> corners;
};

struct MeshBuild {
  std::string name;
  std::vector<PrimBuild> prims;
};

struct Corner {
  // These are zero-based indices into the reader's lists, filled in by Index.
  u32 v = 0;
  s64 vt = -1, vn = -1;  // -1: absent
};

// Unit normal of v (false when v has no length).
bool Normalise(double v[3]) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A NaN or infinite length also counts as having no length.
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= len;
  return true;
}

class ObjReader {
 public:
  ObjReader(const std::string& path, u32 version, std::string& error)
      : m_path(path), m_version(version), m_at{path, 0, &error}, m_error(error) {}

  bool Read(const std::string& text, SceneDesc& out) {
    // Faces before the first o or g go into this mesh, which is named after the file.
    m_meshes.emplace_back();
    m_meshes.back().name = BaseName(m_path);
    LineReader lines(text, m_at);
    std::vector<std::string> w;
    while (lines.Next(w))
      if (!Statement(w)) return false;
    // Build's messages concern the whole file, so they carry no line.
    m_at.line = 0;
    return Build(out);
  }

 private:
  bool Statement(const std::vector<std::string>& w) {
    const std::string& k = w[0];
    if (k == "v") {
      // x y z [w], or x y z r g b (vertex colours are not kept).
      double v[6] = {0};
      if (!Numbers(w, 3, v, m_at)) return false;
      for (int i = 0; i < 3; ++i)
        if (!(std::fabs(v[i]) <= FLT_MAX)) return m_at.Fail("position " + w[1 + i] + " does not fit a float");
      // Extra numbers (w or colours) are read and dropped; z is negated here so every later use
      // sees engine coordinates.
      m_positions.push_back({v[0], v[1], -v[2]});
    } else if (k == "vt") {
      double v[3] = {0};
      if (!Numbers(w, 1, v, m_at)) return false;
      // A single vt value gets v = 0; a third value is accepted and ignored.
      if (w.size() == 2) v[1] = 0;
      for (int i = 0; i < 2; ++i)
        if (!(std::fabs(v[i]) * 1024.0 <= 32767.0))
          return m_at.Fail("texture coordinate " + w[1 + i] + " is outside -32 .. 32");
      m_texCoords.push_back({v[0], v[1]});
    } else if (k == "vn") {
      double v[3] = {0};
      if (!Numbers(w, 3, v, m_at)) return false;
      m_normals.push_back({v[0], v[1], -v[2]});
    } else if (k == "f") {
      return Face(w);
    } else if (k == "o" || k == "g") {
      const std::string name = LineReader::Rest(w);
      // A new mesh starts only when the current one has faces, so consecutive group lines without
      // faces just rename it and the last name wins.
      if (!m_meshes.back().prims.empty()) m_meshes.emplace_back();
      m_meshes.back().name = name.empty() ? BaseName(m_path) : name;
    } else if (k == "usemtl") {
      const std::string name = LineReader::Rest(w);
      auto it = m_materialIndex.find(name);
      if (it == m_materialIndex.end()) return m_at.Fail("material '" + name + "' is not defined");
      // The material stays in effect for later faces, across group changes.
      m_material = it->second;
    } else if (k == "mtllib") {
      if (w.size() < 2) return m_at.Fail("mtllib without a file name");
      for (size_t i = 1; i < w.size(); ++i) {
        const size_t before = m_materials.size();
        // Libraries are read relative to the OBJ's folder. m_materials only grows, so indices
        // given out earlier stay valid.
        const MtlResult result = ReadMtl(Folder(m_path) + w[i], m_materials, m_error);
        if (result == MTL_UNREADABLE) return m_at.Fail("cannot read the material library '" + w[i] + "'");
        if (result == MTL_BAD) return false;
        // Only the new entries are indexed; earlier indices, including that of a default material,
        // stay unchanged.
        for (size_t m = before; m < m_materials.size(); ++m) m_materialIndex[m_materials[m].name] = static_cast<s32>(m);
      }
    } else if (k == "s" || k == "l" || k == "p" || k == "mg" || k == "lod" || k == "bevel" || k == "c_interp" ||
               k == "d_interp" || k == "shadow_obj" || k == "trace_obj" || k == "usemap" || k == "maplib") {
      // Smoothing groups, lines, points and display settings: nothing to draw.
    } else if (k == "cstype" || k == "deg" || k == "bmat" || k == "step" || k == "curv" || k == "curv2" ||
               k == "surf" || k == "parm" || k == "trim" || k == "hole" || k == "scrv" || k == "sp" || k == "end" ||
               k == "con" || k == "vp") {
      return m_at.Fail("free-form geometry (" + k + ") is not supported");
    } else {
      return m_at.Fail("unknown statement '" + k + "'");
    }
    return true;
  }

  // An OBJ index (1-based, negative: from the end) into a list of count.
  bool Index(const std::string& word, size_t count, const char* what, s64& out) {
    char* end = nullptr;
    const long long i = std::strtoll(word.c_str(), &end, 10);
    // strtoll must consume the whole word, and an empty word is refused too.
    if (word.empty() || *end) return m_at.Fail(std::string("bad ") + what + " index '" + word + "'");
    // Converts to zero-based. With count 5, "2" → 1, "-1" → 4 (the last one read) and "-5" → 0,
    // while "-6" and "0" are refused.
    const s64 at = i > 0 ? i - 1 : static_cast<s64>(count) + i;
    if (i == 0 || at < 0 || at >= static_cast<s64>(count))
      return m_at.Fail(std::string(what) + " index " + word + " is outside the " + std::to_string(count) + " " +
                       what + (count == 1 ? "" : "s") + " read so far");
    out = at;
    return true;
  }

  bool Face(const std::vector<std::string>& w) {
    if (w.size() < 4) return m_at.Fail("a face needs at least 3 vertices");
    std::vector<Corner> corners;
    for (size_t i = 1; i < w.size(); ++i) {
      const std::string& ref = w[i];
      // Splits v, v/vt, v//vn or v/vt/vn at up to two slashes; a third slash is refused.
      const size_t s1 = ref.find('/');
      const size_t s2 = s1 == std::string::npos ? std::string::npos : ref.find('/', s1 + 1);
      if (s2 != std::string::npos && ref.find('/', s2 + 1) != std::string::npos)
        return m_at.Fail("bad face vertex '" + ref + "'");
      Corner c;
      s64 at;
      // With no slash, substr(0, npos) takes the whole word as the position index.
      if (!Index(ref.substr(0, s1), m_positions.size(), "position", at)) return false;
      c.v = static_cast<u32>(at);
      if (s1 != std::string::npos) {
        const std::string t = ref.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
        if (!t.empty()) {
          if (!Index(t, m_texCoords.size(), "texture coordinate", at)) return false;
          c.vt = at;
        } else if (s2 == std::string::npos) {
          return m_at.Fail("bad face vertex '" + ref + "'");
        }
        if (s2 != std::string::npos) {
          if (!Index(ref.substr(s2 + 1), m_normals.size(), "normal", at)) return false;
          c.vn = at;
        }
      }
      corners.push_back(c);
    }
    // Face normal (Newell), for the vertices without one.
    double fn[3] = {0, 0, 0};
    for (size_t i = 0; i < corners.size(); ++i) {
      const auto& a = m_positions[corners[i].v];
      const auto& b = m_positions[corners[(i + 1) % corners.size()].v];
      fn[0] += (a[1] - b[1]) * (a[2] + b[2]);
      fn[1] += (a[2] - b[2]) * (a[0] + b[0]);
      fn[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    // z was negated, which mirrors the polygon: turn its normal back out.
    for (double& c : fn) c = -c;
    // A degenerate face gets a zero normal, which its vertices without vn then carry.
    if (!Normalise(fn)) fn[0] = fn[1] = fn[2] = 0;

    // The default material is created only when a face first needs one without any usemtl.
    if (m_material < 0) m_material = DefaultMaterial();
    MeshBuild& mesh = m_meshes.back();
    PrimBuild* prim = nullptr;
    // Reuses the newest primitive of this material anywhere in the mesh, so faces of one material
    // gather together even when usemtl switches back and forth.
    for (auto it = mesh.prims.rbegin(); it != mesh.prims.rend(); ++it)
      if (it->material == static_cast<u32>(m_material)) {
        prim = &*it;
        break;
      }
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
      // This is checked per triangle, so one face may spill into a fresh primitive once the
      // current one holds 65535 corners.
      if (!prim || prim->corners.size() + 3 > kMaxBlockVertices) {
        if (mesh.prims.size() >= kMaxCount) return m_at.Fail("more than 65535 primitives in one group");
        mesh.prims.emplace_back();
        prim = &mesh.prims.back();
        prim->material = static_cast<u32>(m_material);
      }
      // Mirrored z turns the winding over: take the corners the other way round.
      for (const Corner* c : {&corners[0], &corners[i + 1], &corners[i]}) Vertex(*prim, *c, fn);
    }
    return true;
  }

  // A corner without vt gets uv 0, 0, yet any vt corner makes the whole primitive textured. A vn
  // that cannot be normalised falls back to the face normal.
  void Vertex(PrimBuild& prim, const Corner& c, const double faceNormal[3]) {
    ObjVertex out;
    for (int k = 0; k < 3; ++k) out.position[k] = static_cast<f32>(m_positions[c.v][k]);
    out.uv[0] = out.uv[1] = 0;
    if (c.vt >= 0) {
      prim.textured = true;
      for (int k = 0; k < 2; ++k) out.uv[k] = static_cast<f32>(m_texCoords[c.vt][k]);
    }
    double n[3] = {faceNormal[0], faceNormal[1], faceNormal[2]};
    if (c.vn >= 0) {
      double own[3] = {m_normals[c.vn][0], m_normals[c.vn][1], m_normals[c.vn][2]};
      if (Normalise(own)) std::memcpy(n, own, sizeof n);
    }
    for (int k = 0; k < 3; ++k) out.normal[k] = static_cast<f32>(n[k]);
    prim.corners.push_back(out);
  }

  // Created once, and appended after the materials read so far; libraries read later append after
  // it.
  s32 DefaultMaterial() {
    if (m_defaultMaterial < 0) {
      m_defaultMaterial = static_cast<s32>(m_materials.size());
      m_materials.emplace_back();
      m_materials.back().name = "(default)";
    }
    return m_defaultMaterial;
  }

  bool Build(SceneDesc& out) {
    // Starts from an empty description, so out keeps nothing from before the call.
    out = SceneDesc();
    out.version = m_version;
    for (const MeshBuild& m : m_meshes) {
      // Meshes without faces get no node, so the node and mesh lists stay the same length and
      // mesh.node is the index of the node pushed just before.
      if (m.prims.empty()) continue;
      if (out.meshes.size() >= kMaxMeshes) return m_at.Fail("more than 32767 groups with faces");
      SceneNodeDesc node;
      // Names are cut to their first 255 bytes.
      node.name = m.name.size() > 255 ? m.name.substr(0, 255) : m.name;
      out.nodes.push_back(node);
      SceneMeshDesc mesh;
      mesh.node = static_cast<u32>(out.meshes.size());
      f32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
      bool first = true;
      for (const PrimBuild& p : m.prims) {
        ScenePrimitiveDesc d;
        d.type = p.textured ? kTypeTN : kTypeN;
        const u32 format = GetDrawFormat(d.type);
        d.stride = static_cast<u16>(p.textured ? kStrideTN : kStrideN);
        // This fits u16 because a primitive never exceeds kMaxBlockVertices.
        d.vertexCount = static_cast<u16>(p.corners.size());
        d.material = p.material;
        std::vector<u8> verts;
        verts.reserve(p.corners.size() * d.stride);
        f32 plo[3] = {0.0f, 0.0f, 0.0f}, phi[3] = {0.0f, 0.0f, 0.0f};
        for (size_t i = 0; i < p.corners.size(); ++i) {
          const ObjVertex& v = p.corners[i];
          SceneAppendVertex(verts, format, v.position, v.uv, 0xFFFFFFFF, v.normal);
          for (int k = 0; k < 3; ++k) {
            // The first corner seeds min and max. For example, x values 2, -1, 5 give plo -1, phi
            // 5 and centre 2.
            plo[k] = i == 0 || v.position[k] < plo[k] ? v.position[k] : plo[k];
            phi[k] = i == 0 || v.position[k] > phi[k] ? v.position[k] : phi[k];
          }
        }
        for (int k = 0; k < 3; ++k) {
          d.centre[k] = (plo[k] + phi[k]) * 0.5f;
          // first makes the first primitive's bounds seed the mesh box, which is stored as the
          // minimum corner followed by the size.
          lo[k] = first || plo[k] < lo[k] ? plo[k] : lo[k];
          hi[k] = first || phi[k] > hi[k] ? phi[k] : hi[k];
        }
        first = false;
        d.vertexBytes = SceneVertexBlock(verts.data(), d.vertexCount, d.stride);
        mesh.primitives.push_back(std::move(d));
      }
      for (int k = 0; k < 3; ++k) {
        mesh.box[k] = lo[k];
        mesh.box[3 + k] = hi[k] - lo[k];
      }
      out.meshes.push_back(std::move(mesh));
    }
    if (out.meshes.empty()) return m_at.Fail("no faces");
    // Checked after the meshes, so the count includes the default material. Materials are emitted
    // in list order, which matches the indices the faces stored.
    if (m_materials.size() > kMaxCount) return m_at.Fail("more than 65535 materials");
    for (const ObjMaterial& m : m_materials) out.materials.push_back(ToScene(m, m_version));
    return true;
  }

  std::string m_path;
  u32 m_version;
  Where m_at;
  std::string& m_error;
  std::vector<std::array<double, 3>> m_positions, m_normals;
  std::vector<std::array<double, 2>> m_texCoords;
  std::vector<ObjMaterial> m_materials;
  std::map<std::string, s32> m_materialIndex;
  s32 m_material = -1;
  s32 m_defaultMaterial = -1;
  std::vector<MeshBuild> m_meshes;
};

}  // namespace

// Material libraries are resolved relative to path, even though the text comes from the caller.
bool ReadObjText(const std::string& text, const std::string& path, u32 version, SceneDesc& out,
                 std::string& error) {
  ObjReader reader(path, version, error);
  return reader.Read(text, out);
}

bool ReadObjScene(const std::string& path, u32 version, SceneDesc& out, std::string& error) {
  std::string text;
  // A nonzero result is treated as failure, and the message then has no line number.
  if (ReadHostFile(path.c_str(), text) != 0) {
    error = path + ": cannot read the file";
    return false;
  }
  return ReadObjText(text, path, version, out, error);
}
