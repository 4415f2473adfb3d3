/*
 * Reads a line-based text description of scenes built from rounded parts (spheres, capsules,
 * boxes, tori) into ShapeScene records, and writes one such scene out as text in a scene format
 * made of materials, nodes, meshes, skin vertices and morphs. Reader handles the input one line at
 * a time. It expands templates by recursion, evaluates every number through Expression with the
 * $names set by let, and keeps the current segments, mesh and target as state that later
 * statements attach to. WriteShapeScene turns each part into a triangulated Surface and applies
 * each target's deforms to copies of it. It then writes, for each mesh, one triangle list per
 * material, for the drawn element and again for every morph element. ParseShapeText must run
 * first; its scenes are then handed to WriteShapeScene one at a time.
 */
#include "tools/lib/ShapeWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Upper bound for both segment counts. Segments takes at least 3 for the first count and at least
// 2 for the second.
constexpr u32 kMaxSegments = 64;
// Target indices run 0..kMaxTargets-1. The highest index sets how many morph elements a mesh
// writes.
constexpr u32 kMaxTargets = 64;
// Bone, Material, Mesh and Part check against these caps. Their error texts write the numbers out,
// so each text has to change along with its constant.
constexpr size_t kMaxBones = 64;
constexpr size_t kMaxMaterials = 255;
constexpr size_t kMaxMeshes = 255;
constexpr size_t kMaxParts = 256;
// Longest name IsName accepts, in characters.
constexpr size_t kMaxNameLength = 31;
// How deep 'use' may nest inside template bodies. It also stops a template that uses itself.
constexpr int kMaxUseDepth = 8;
// Lines read in all, templates' lines counted at every use: a template used
// many times inside others multiplies its lines.
constexpr size_t kMaxLinesRead = 1000000;
// Bound on the absolute value of every coordinate, and on every size, radius and rounding.
constexpr double kMaxCoordinate = 1e6;
// Cap on the corners one material's triangle list may hold in one mesh. The skin slot check in
// WriteShapeScene writes the same number as a literal.
constexpr u32 kMaxListVertices = 65535;

// ---------------------------------------------------------------------------
// Reading

struct SourceLine {
  // One input line with its 1-based number. Template bodies keep these pairs, so an error inside a
  // use points at the line where the template was written.
  std::string text;
  int line = 0;
};

// Words of a line up to its comment.
std::vector<std::string> Words(const std::string& text) {
  // Splits on ASCII whitespace and stops at the first '#', even inside a word. For example "at 1
  // 2#x 3" gives "at", "1", "2".
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Characters allowed in names. Expression also uses this set for $names, minus '.' and '-'.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool IsName(const std::string& s) {
  // A name has 1..31 name characters. "." and ".." are refused even though they are made of name
  // characters, and "*" is kept for Deform's all-parts form.
  if (s.empty() || s.size() > kMaxNameLength || s == "." || s == ".." || s == "*") return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

// A word that reads as a number (an expression) rather than a keyword.
bool LooksNumeric(const std::string& w) {
  // Only the first character is tested, so "-abc" counts as numeric and then fails in Expression.
  // Part and Segments use this test to find where a run of numbers ends and the next keyword
  // begins.
  if (w.empty()) return false;
  const char c = w[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '$' || c == '(';
}

// Expressions: numbers, $names, + - * / and parentheses.
class Expression {
 public:
  // Recursive descent over one word: Sum handles + and -, Product handles * and /, Factor handles
  // signs, parentheses, $names and literals. Both the text and the names map are held by
  // reference, so the object must not outlive them.
  Expression(const std::string& text, const std::map<std::string, double>& names) : m_text(text), m_names(names) {}

  // The whole word must be consumed. For "1+2)" Sum stops before ')', m_pos is short of the end
  // and the word is rejected. A specific reason in m_why, such as division by zero, wins over the
  // generic message.
  bool Evaluate(double& value, std::string& why) {
    if (!Sum(value, 0)) {
      why = m_why.empty() ? "bad number '" + m_text + "'" : m_why;
      return false;
    }
    if (m_pos != m_text.size()) {
      why = "bad number '" + m_text + "'";
      return false;
    }
    if (!std::isfinite(value)) {
      why = "'" + m_text + "' is not a finite number";
      return false;
    }
    return true;
  }

 private:
  // Bounds recursion from nested parentheses and stacked unary signs, such as a long run of '-'.
  static constexpr int kMaxDepth = 32;

  // Left associative: "8-2-1" reads 8, subtracts 2, then subtracts 1, giving 5.
  bool Sum(double& value, int depth) {
    if (!Product(value, depth)) return false;
    while (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) {
      const char op = m_text[m_pos++];
      double rhs;
      if (!Product(rhs, depth)) return false;
      value = op == '+' ? value + rhs : value - rhs;
    }
    return true;
  }

  // Binds tighter than Sum, so "1+2*3" gives 7. Only an exact zero divisor is refused. Results
  // that overflow to infinity are caught later by Evaluate's finiteness test.
  bool Product(double& value, int depth) {
    if (!Factor(value, depth)) return false;
    while (m_pos < m_text.size() && (m_text[m_pos] == '*' || m_text[m_pos] == '/')) {
      const char op = m_text[m_pos++];
      double rhs;
      if (!Factor(rhs, depth)) return false;
      if (op == '/') {
        if (rhs == 0) {
          m_why = "division by zero in '" + m_text + "'";
          return false;
        }
        value /= rhs;
      } else {
        value *= rhs;
      }
    }
    return true;
  }

  bool Factor(double& value, int depth) {
    // Depth grows only through unary signs and parentheses, which are the only ways Factor
    // recurses.
    if (depth > kMaxDepth) {
      m_why = "'" + m_text + "' nests too deep";
      return false;
    }
    if (m_pos >= m_text.size()) return false;
    const char c = m_text[m_pos];
    if (c == '-' || c == '+') {
      ++m_pos;
      if (!Factor(value, depth + 1)) return false;
      if (c == '-') value = -value;
      return true;
    }
    if (c == '(') {
      ++m_pos;
      if (!Sum(value, depth + 1)) return false;
      // A missing ')' fails without setting m_why, so Evaluate reports the generic bad-number
      // message.
      if (m_pos >= m_text.size() || m_text[m_pos] != ')') return false;
      ++m_pos;
      return true;
    }
    // A $name stops at '.' or '-'. So "$a-1" reads a and then subtracts 1, which is why let
    // forbids those two characters in names.
    if (c == '$') {
      size_t end = m_pos + 1;
      while (end < m_text.size() && (IsNameChar(m_text[end]) && m_text[end] != '.' && m_text[end] != '-')) ++end;
      const std::string name = m_text.substr(m_pos + 1, end - m_pos - 1);
      const auto it = m_names.find(name);
      if (name.empty() || it == m_names.end()) {
        m_why = "no number named '" + name + "'";
        return false;
      }
      value = it->second;
      m_pos = end;
      return true;
    }
    // Hexadecimal literal of at most 32 bits. The value is tested before each further digit, so
    // the u64 cannot overflow. "0xFF" gives 255, while "0x" and "0x1FFFFFFFF" fail.
    if (c == '0' && m_pos + 1 < m_text.size() && (m_text[m_pos + 1] == 'x' || m_text[m_pos + 1] == 'X')) {
      size_t end = m_pos + 2;
      u64 v = 0;
      while (end < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[end]))) {
        if (v > 0xFFFFFFFFull) return false;
        const char d = m_text[end];
        v = v * 16 + static_cast<u64>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        ++end;
      }
      if (end == m_pos + 2 || v > 0xFFFFFFFFull) return false;
      value = static_cast<double>(v);
      m_pos = end;
      return true;
    }
    // Collects digits and dots, then an exponent only if digits follow the 'e' and its optional
    // sign. In "2e" the 'e' stays unread, so Evaluate rejects the word. "1.2.3" passes to strtod,
    // which stops early, so the test on stop fails.
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t end = m_pos;
      bool digits = false;
      while (end < m_text.size() && ((m_text[end] >= '0' && m_text[end] <= '9') || m_text[end] == '.')) {
        digits |= m_text[end] != '.';
        ++end;
      }
      if (end < m_text.size() && (m_text[end] == 'e' || m_text[end] == 'E')) {
        size_t e = end + 1;
        if (e < m_text.size() && (m_text[e] == '+' || m_text[e] == '-')) ++e;
        const size_t start = e;
        while (e < m_text.size() && m_text[e] >= '0' && m_text[e] <= '9') ++e;
        if (e > start) end = e;
      }
      // A word of dots only, such as ".", has no digits and fails here.
      if (!digits) return false;
      const std::string number = m_text.substr(m_pos, end - m_pos);
      char* stop = nullptr;
      value = std::strtod(number.c_str(), &stop);
      if (!stop || *stop) return false;
      m_pos = end;
      return true;
    }
    return false;
  }

  const std::string& m_text;
  const std::map<std::string, double>& m_names;
  size_t m_pos = 0;
  std::string m_why;
};

// Fills the caller's scene vector, always editing its last scene. Names, templates and the line
// counter live for the whole text and are not reset by a new scene.
class Reader {
 public:
  explicit Reader(std::vector<ShapeScene>& out) : m_out(out) {}

  bool Read(const char* text, std::string& error) {
    // Null text reads as empty and yields no scenes. All lines are split and numbered before any
    // is handled.
    std::istringstream in(text ? text : "");
    std::string line;
    int number = 0;
    std::vector<SourceLine> lines;
    while (std::getline(in, line)) lines.push_back({line, ++number});
    for (const SourceLine& l : lines) {
      // Stops at the first failing line. m_error already holds that line's context.
      if (!Line(l, 0)) {
        error = m_error;
        return false;
      }
    }
    // A template still open at the end of the text is reported at the line of its template
    // statement.
    if (m_recording) {
      error = "line " + std::to_string(m_recordLine) + ": template " + m_recordName + " has no end";
      return false;
    }
    return true;
  }

 private:
  // One line; depth counts the templates it is read from.
  bool Line(const SourceLine& source, int depth) {
    // Context is rebuilt for every line, including template body lines, before the line is
    // counted.
    m_context = "line " + std::to_string(source.line);
    // The count includes every body line read through a use, so templates that nest many uses
    // cannot run without end.
    if (++m_linesRead > kMaxLinesRead) return Fail("more than " + std::to_string(kMaxLinesRead) + " lines read with the templates' uses");
    for (auto it = m_uses.rbegin(); it != m_uses.rend(); ++it) m_context += " (" + *it + ")";
    const std::vector<std::string> w = Words(source.text);
    if (w.empty()) return true;
    // Body lines are stored raw. A let or $name inside a template is evaluated at each use, with
    // the values current at that time.
    if (m_recording) {
      if (w[0] == "template") return Fail("a template inside template " + m_recordName);
      // Only a bare "end" closes the template. A line such as "end x" is kept as a body line.
      if (w[0] == "end" && w.size() == 1) {
        m_recording = false;
        return true;
      }
      m_templates[m_recordName].push_back(source);
      return true;
    }
    const std::string& k = w[0];
    if (k == "template") {
      if (w.size() != 2 || !IsName(w[1])) return Fail("template NAME expected");
      if (m_templates.count(w[1])) return Fail("template " + w[1] + " given twice");
      m_recording = true;
      m_recordName = w[1];
      m_recordLine = source.line;
      // Creates the entry at once, so a template with no lines still exists. Because of this, a
      // 'use' of the template inside its own body is recorded, and at use time it recurses until
      // kMaxUseDepth stops it.
      m_templates[w[1]];
      return true;
    }
    if (k == "end") return Fail("end without a template");
    if (k == "use") {
      if (w.size() != 2) return Fail("use NAME expected");
      const auto t = m_templates.find(w[1]);
      if (t == m_templates.end()) return Fail("no template named " + w[1]);
      // depth counts enclosing uses, so the ninth nested use fails.
      if (depth >= kMaxUseDepth) return Fail("templates used " + std::to_string(kMaxUseDepth) + " deep");
      m_uses.push_back("template " + w[1] + " used at line " + std::to_string(source.line));
      // The template's lines stay as they are while its use reads them.
      const std::vector<SourceLine> body = t->second;
      for (const SourceLine& l : body)
        if (!Line(l, depth + 1)) return false;
      // Popped only on success. On failure the error text has already been built with the full
      // chain.
      m_uses.pop_back();
      return true;
    }
    if (k == "let") {
      double v;
      // let names exclude '.' and '-', so that Expression can read them back after '$'. A second
      // let of the same name overwrites the value for later lines.
      if (w.size() != 3 || !IsName(w[1]) || w[1].find_first_of(".-") != std::string::npos)
        return Fail("let NAME EXPR expected (NAME of letters, digits and '_')");
      if (!Number(w[2], v)) return false;
      m_names[w[1]] = v;
      return true;
    }
    if (k == "scene") {
      // Scene names must be unique across the whole text.
      if (w.size() != 2 || !IsName(w[1])) return Fail("scene NAME expected");
      for (const ShapeScene& s : m_out)
        if (s.name == w[1]) return Fail("scene " + w[1] + " given twice");
      m_out.emplace_back();
      m_out.back().name = w[1];
      m_out.back().line = source.line;
      // Each scene starts again with segments 16 12 and with no current mesh or target.
      m_segments[0] = 16;
      m_segments[1] = 12;
      m_mesh = -1;
      m_target = -1;
      return true;
    }
    // Every statement below edits the last scene, so one must exist.
    if (m_out.empty()) return Fail(k + " before a scene");
    ShapeScene& scene = m_out.back();
    if (k == "segments") {
      const size_t n = Segments(w, 1, m_segments);
      // n is 0 only after Segments has already failed. Any words left over after N [M] are
      // refused.
      if (n && 1 + n != w.size()) return Fail("segments N [M] expected");
      return n != 0;
    }
    if (k == "light") return Light(w, scene);
    if (k == "material") return Material(w, scene);
    if (k == "bone") return Bone(w, scene);
    if (k == "mesh") return Mesh(w, scene);
    if (k == "sphere" || k == "capsule" || k == "box" || k == "torus") return Part(w, scene);
    if (k == "target") return Target(w, scene);
    if (k == "move" || k == "scale" || k == "turn" || k == "pull") return Deform(w, scene);
    return Fail("unknown statement " + k);
  }

  // Prefixes the current line context and returns false, so callers can return its result
  // directly.
  bool Fail(const std::string& why) {
    m_error = m_context + ": " + why;
    return false;
  }

  bool Number(const std::string& word, double& v) {
    std::string why;
    Expression e(word, m_names);
    if (!e.Evaluate(v, why)) return Fail(why);
    return true;
  }

  // count numbers from w[at]; false (failed) when fewer are there.
  bool Numbers(const std::vector<std::string>& w, size_t at, size_t count, double* out, const std::string& what) {
    // Each word must look numeric. A keyword where a number belongs therefore gives "expected"
    // rather than an expression error.
    if (at + count > w.size()) return Fail(what + " expected");
    for (size_t i = 0; i < count; ++i) {
      if (!LooksNumeric(w[at + i])) return Fail(what + " expected");
      if (!Number(w[at + i], out[i])) return false;
    }
    return true;
  }

  // The range test runs on the double, before the value is narrowed to f32.
  bool Coordinates(const std::vector<std::string>& w, size_t at, f32 out[3], const std::string& what) {
    double v[3];
    if (!Numbers(w, at, 3, v, what)) return false;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(v[i]) > kMaxCoordinate) return Fail(what + ": " + w[at + i] + " is out of range");
      out[i] = static_cast<f32>(v[i]);
    }
    return true;
  }

  // A whole number in lo..hi.
  bool Whole(const std::string& word, double lo, double hi, u32& out, const std::string& what) {
    // Accepts expressions with a whole result: "0x10" and "2*8" both give 16, while "3.5" or a
    // value outside lo..hi fails.
    double v;
    if (!LooksNumeric(word)) return Fail(what + " expected");
    if (!Number(word, v)) return false;
    if (v != std::floor(v) || v < lo || v > hi) return Fail(what + " " + word + " is out of range");
    out = static_cast<u32>(v);
    return true;
  }

  // "N [M]" from w[at]: the words it took (0 after a failure).
  size_t Segments(const std::vector<std::string>& w, size_t at, u32 out[2]) {
    // M defaults to N*3/4 with integer division, so 16 gives 12 and 3 gives 2, never below M's
    // lower bound of 2. A second number is taken only if the next word looks numeric, so a
    // following keyword is left for the caller.
    if (at >= w.size() || !LooksNumeric(w[at])) {
      Fail("segments N [M] expected");
      return 0;
    }
    if (!Whole(w[at], 3, kMaxSegments, out[0], "segments")) return 0;
    out[1] = out[0] * 3 / 4;
    if (at + 1 < w.size() && LooksNumeric(w[at + 1])) {
      if (!Whole(w[at + 1], 2, kMaxSegments, out[1], "segments")) return 0;
      return 2;
    }
    return 1;
  }

  // "light off" turns shading off. Otherwise the direction is scaled to unit length, e.g. 0 0 2
  // becomes 0 0 1. Each light statement resets the ambient share to 0.55 unless a fifth word gives
  // it.
  bool Light(const std::vector<std::string>& w, ShapeScene& scene) {
    if (w.size() == 2 && w[1] == "off") {
      scene.shade = false;
      return true;
    }
    if (w.size() != 4 && w.size() != 5) return Fail("light X Y Z [AMBIENT] or light off expected");
    f32 d[3];
    if (!Coordinates(w, 1, d, "light X Y Z")) return false;
    const double length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    if (length == 0) return Fail("the light has no direction");
    for (int i = 0; i < 3; ++i) scene.light[i] = static_cast<f32>(d[i] / length);
    scene.ambient = 0.55f;
    if (w.size() == 5) {
      double a;
      if (!Numbers(w, 4, 1, &a, "AMBIENT")) return false;
      if (a < 0 || a > 1) return Fail("the ambient share " + w[4] + " is outside 0..1");
      scene.ambient = static_cast<f32>(a);
    }
    scene.shade = true;
    return true;
  }

  // Options come in word pairs, and a repeated option overwrites the earlier one. Colour options
  // take any 32-bit value, written as 0xAARRGGBB; alpha and shininess take 0..255.
  bool Material(const std::vector<std::string>& w, ShapeScene& scene) {
    // Material names are unique within a scene. Parts refer to materials by name, and the writer
    // refers to them by index.
    if (w.size() < 2 || !IsName(w[1])) return Fail("material NAME expected");
    for (const ShapeMaterial& m : scene.materials)
      if (m.name == w[1]) return Fail("material " + w[1] + " given twice");
    if (scene.materials.size() >= kMaxMaterials) return Fail("more than 255 materials");
    ShapeMaterial m;
    m.name = w[1];
    for (size_t i = 2; i < w.size(); i += 2) {
      const std::string& o = w[i];
      if (i + 1 >= w.size()) return Fail("a value expected after " + o);
      if (o == "map") {
        if (!IsName(w[i + 1])) return Fail("map TEXTURE expected");
        m.map = w[i + 1];
        continue;
      }
      u32 v;
      const bool byte = o == "alpha" || o == "shininess";
      if (o != "diffuse" && o != "ambient" && o != "specular" && o != "emission" && o != "flags" && !byte)
        return Fail("unknown material option " + o);
      if (!Whole(w[i + 1], 0, byte ? 255 : 4294967295.0, v, o)) return false;
      if (o == "diffuse") m.diffuse = v;
      if (o == "ambient") m.ambient = v;
      if (o == "specular") m.specular = v;
      if (o == "emission") m.emission = v;
      if (o == "flags") m.flags = v;
      if (o == "alpha") m.alpha = static_cast<u8>(v);
      if (o == "shininess") m.shininess = static_cast<u8>(v);
    }
    scene.materials.push_back(m);
    return true;
  }

  // Linear search by name. Returns -1 when there is no such bone.
  s32 FindBone(const ShapeScene& scene, const std::string& name) {
    for (size_t i = 0; i < scene.bones.size(); ++i)
      if (scene.bones[i].name == name) return static_cast<s32>(i);
    return -1;
  }

  bool BoneName(const ShapeScene& scene, const std::vector<std::string>& w, size_t at, u32& out) {
    if (at >= w.size()) return Fail("a bone name expected");
    const s32 b = FindBone(scene, w[at]);
    if (b < 0) return Fail("no bone named " + w[at]);
    out = static_cast<u32>(b);
    return true;
  }

  // A parent must already be defined, so a parent's index is always below its child's. Bones must
  // come before meshes, since meshes and parts refer to bone indices.
  bool Bone(const std::vector<std::string>& w, ShapeScene& scene) {
    if (w.size() < 2 || !IsName(w[1])) return Fail("bone NAME expected");
    if (!scene.meshes.empty()) return Fail("bones come before the meshes");
    if (FindBone(scene, w[1]) >= 0) return Fail("bone " + w[1] + " given twice");
    if (scene.bones.size() >= kMaxBones) return Fail("more than 64 bones");
    ShapeBone b;
    b.name = w[1];
    for (size_t i = 2; i < w.size();) {
      if (w[i] == "at") {
        if (!Coordinates(w, i + 1, b.at, "at X Y Z")) return false;
        i += 4;
      } else if (w[i] == "parent") {
        u32 p;
        if (!BoneName(scene, w, i + 1, p)) return false;
        b.parent = static_cast<s32>(p);
        i += 2;
      } else {
        return Fail("unknown bone option " + w[i]);
      }
    }
    // The world position adds the parent's world position to at. For example, a parent world of
    // (0,1,0) and at (0,2,0) give (0,3,0).
    for (int j = 0; j < 3; ++j) b.world[j] = b.at[j] + (b.parent >= 0 ? scene.bones[b.parent].world[j] : 0.0f);
    scene.bones.push_back(b);
    return true;
  }

  // The first mesh of a scene with no bones creates a bone named root at index 0 for meshes to
  // hang from. The name is optional: the first word is a name unless it is the bone or priority
  // keyword.
  bool Mesh(const std::vector<std::string>& w, ShapeScene& scene) {
    if (scene.meshes.size() >= kMaxMeshes) return Fail("more than 255 meshes");
    if (scene.bones.empty()) {
      ShapeBone root;
      root.name = "root";
      scene.bones.push_back(root);
    }
    ShapeMesh mesh;
    size_t i = 1;
    if (i < w.size() && w[i] != "bone" && w[i] != "priority") {
      if (!IsName(w[i])) return Fail("mesh [NAME] [bone NAME] [priority P] expected");
      mesh.name = w[i++];
    }
    while (i < w.size()) {
      if (w[i] == "bone") {
        if (!BoneName(scene, w, i + 1, mesh.bone)) return false;
      } else if (w[i] == "priority") {
        u32 p;
        if (i + 1 >= w.size()) return Fail("priority expected");
        if (!Whole(w[i + 1], 0, 255, p, "priority")) return false;
        mesh.priority = static_cast<u8>(p);
      } else {
        return Fail("unknown mesh option " + w[i]);
      }
      // Both options take one value word.
      i += 2;
    }
    scene.meshes.push_back(mesh);
    // The new mesh becomes current for parts and targets. The current target is cleared, so
    // deforms need a target line inside this mesh.
    m_mesh = static_cast<s32>(scene.meshes.size()) - 1;
    m_target = -1;
    return true;
  }

  // A part starts with the current segments and its mesh's bone, and then reads options in any
  // order. A repeated option overwrites the earlier one. The required options are checked only
  // after the loop.
  bool Part(const std::vector<std::string>& w, ShapeScene& scene) {
    if (m_mesh < 0) return Fail(w[0] + " outside a mesh");
    ShapeMesh& mesh = scene.meshes[static_cast<size_t>(m_mesh)];
    if (mesh.parts.size() >= kMaxParts) return Fail("more than 256 parts in a mesh");
    // A part statement also ends the current target, so moves after a part need a new target line.
    m_target = -1;
    ShapePart p;
    p.segments[0] = m_segments[0];
    p.segments[1] = m_segments[1];
    p.bone = mesh.bone;
    const std::string& k = w[0];
    p.kind = k == "sphere" ? SHAPE_SPHERE : k == "capsule" ? SHAPE_CAPSULE : k == "box" ? SHAPE_BOX : SHAPE_TORUS;
    if (w.size() < 2) return Fail(k + " MATERIAL expected");
    bool found = false;
    // Names are unique, so at most one material matches.
    for (size_t m = 0; m < scene.materials.size(); ++m)
      if (scene.materials[m].name == w[1]) {
        p.material = static_cast<u32>(m);
        found = true;
      }
    if (!found) return Fail("no material named " + w[1]);
    bool place = false, sized = false, end = false;
    for (size_t i = 2; i < w.size();) {
      const std::string& o = w[i];
      // Numbers that follow o, up to the next keyword.
      size_t n = 0;
      while (i + 1 + n < w.size() && LooksNumeric(w[i + 1 + n])) ++n;
      // n, the count of numbers after the option, is used only to choose how many radius values to
      // read.
      if (o == "at" || o == "from") {
        // A capsule is placed by 'from', every other kind by 'at'. Both are stored in p.at.
        if ((o == "from") != (p.kind == SHAPE_CAPSULE)) return Fail(k + " takes no " + o);
        if (!Coordinates(w, i + 1, p.at, o + " X Y Z")) return false;
        place = true;
        i += 4;
      } else if (o == "to") {
        if (p.kind != SHAPE_CAPSULE) return Fail(k + " takes no to");
        if (!Coordinates(w, i + 1, p.to, "to X Y Z")) return false;
        end = true;
        i += 4;
      } else if (o == "radius" || o == "size") {
        const bool box = p.kind == SHAPE_BOX;
        if ((o == "size") != box) return Fail(k + " takes no " + o);
        // sphere: R or RX RY RZ; capsule: R or R1 R2; torus: ring and tube; box: W H D.
        size_t want = 1;
        // With "radius 1 2", a sphere takes one value and the 2 then fails as an unknown option. A
        // capsule given "radius 1 2 3" takes two values, and the 3 fails the same way.
        if (box) want = 3;
        if (p.kind == SHAPE_SPHERE && n >= 3) want = 3;
        if (p.kind == SHAPE_CAPSULE && n >= 2) want = 2;
        if (p.kind == SHAPE_TORUS) want = 2;
        double v[3];
        if (!Numbers(w, i + 1, want, v, k + " " + o)) return false;
        for (size_t j = 0; j < want; ++j)
          if (!(v[j] > 0) || v[j] > kMaxCoordinate) return Fail(o + " " + w[i + 1 + j] + " must be above 0 and at most 1000000");
        // The last value read fills the rest of size: radius 2 gives (2,2,2), and a capsule's
        // radius 1 3 gives (1,3,3).
        for (size_t j = 0; j < 3; ++j) p.size[j] = static_cast<f32>(v[j < want ? j : want - 1]);
        // size[0] is the ring radius and size[1] the tube radius. Radius 2 1 passes; radius 1 1
        // fails.
        if (p.kind == SHAPE_TORUS && !(p.size[1] < p.size[0])) return Fail("a torus's tube must be thinner than its ring");
        sized = true;
        i += 1 + want;
      } else if (o == "round") {
        double r;
        if (p.kind != SHAPE_BOX) return Fail(k + " takes no round");
        if (!Numbers(w, i + 1, 1, &r, "round R")) return false;
        if (r < 0 || r > kMaxCoordinate) return Fail("round " + w[i + 1] + " is out of range");
        p.round = static_cast<f32>(r);
        i += 2;
      } else if (o == "band") {
        double b[2];
        if (p.kind != SHAPE_SPHERE) return Fail(k + " takes no band");
        if (!Numbers(w, i + 1, 2, b, "band TOP BOTTOM")) return false;
        // Polar angles in degrees, measured from the top (+y). Band 0 90 keeps the upper half of
        // the sphere.
        if (b[0] < 0 || b[1] > 180 || !(b[0] < b[1])) return Fail("band TOP BOTTOM wants 0 <= TOP < BOTTOM <= 180");
        p.band[0] = static_cast<f32>(b[0]);
        p.band[1] = static_cast<f32>(b[1]);
        i += 3;
      } else if (o == "as") {
        if (i + 1 >= w.size() || !IsName(w[i + 1])) return Fail("as NAME expected");
        // Part names are unique within a mesh, because move, scale and turn find parts by name.
        for (const ShapePart& other : mesh.parts)
          if (other.name == w[i + 1]) return Fail("part " + w[i + 1] + " given twice in the mesh");
        p.name = w[i + 1];
        i += 2;
      } else if (o == "rot" || o == "scale") {
        if (p.kind == SHAPE_CAPSULE) return Fail("a capsule takes no " + o + ": its ends place it");
        if (!Coordinates(w, i + 1, o == "rot" ? p.rot : p.scale, o + " X Y Z")) return false;
        // Scale is read first and then checked, so a zero on any axis fails the whole part.
        if (o == "scale")
          for (int j = 0; j < 3; ++j)
            if (p.scale[j] == 0) return Fail("a scale of 0 flattens the part");
        i += 4;
      } else if (o == "segments") {
        // Overrides the segment counts taken from the current setting, for this part only.
        const size_t taken = Segments(w, i + 1, p.segments);
        if (!taken) return false;
        i += 1 + taken;
      } else if (o == "colour") {
        u32 c;
        if (i + 1 >= w.size()) return Fail("colour expected");
        if (!Whole(w[i + 1], 0, 4294967295.0, c, "colour")) return false;
        p.hasColour = true;
        p.colour = c;
        i += 2;
      } else if (o == "bone") {
        if (!BoneName(scene, w, i + 1, p.bone)) return false;
        i += 2;
      } else if (o == "blend") {
        u32 b;
        if (!BoneName(scene, w, i + 1, b)) return false;
        // The blend word is followed by a bone name and two points. The skin gives the blend bone
        // the vertex's share along FROM→TO, so the two points must differ.
        if (!Coordinates(w, i + 2, p.blendFrom, "blend NAME FROM_X FROM_Y FROM_Z TO_X TO_Y TO_Z") ||
            !Coordinates(w, i + 5, p.blendTo, "blend NAME FROM_X FROM_Y FROM_Z TO_X TO_Y TO_Z"))
          return false;
        const f32 d[3] = {p.blendTo[0] - p.blendFrom[0], p.blendTo[1] - p.blendFrom[1], p.blendTo[2] - p.blendFrom[2]};
        if (d[0] == 0 && d[1] == 0 && d[2] == 0) return Fail("a blend's FROM and TO are one point");
        p.blendBone = static_cast<s32>(b);
        i += 8;
      } else {
        return Fail("unknown " + k + " option " + o);
      }
    }
    // Placement and size are required; the other options keep their constructed values.
    if (!place) return Fail(k + std::string(p.kind == SHAPE_CAPSULE ? " wants from X Y Z" : " wants at X Y Z"));
    if (p.kind == SHAPE_CAPSULE && !end) return Fail("capsule wants to X Y Z");
    if (!sized) return Fail(k + std::string(p.kind == SHAPE_BOX ? " wants size W H D" : " wants radius"));
    if (p.kind == SHAPE_CAPSULE && p.at[0] == p.to[0] && p.at[1] == p.to[1] && p.at[2] == p.to[2])
      return Fail("a capsule's ends are one point");
    // Rounding may be at most half the smallest side, so every inner half-size h-r stays at 0 or
    // above. With size 2 2 4, round 1 passes and round 1.1 fails.
    if (p.kind == SHAPE_BOX && 2 * p.round > std::fmin(p.size[0], std::fmin(p.size[1], p.size[2])))
      return Fail("round " + std::to_string(p.round) + " is more than half the box's smallest side");
    mesh.parts.push_back(p);
    return true;
  }

  // Index 0..63, unique within the mesh. Targets may be given in any order and with gaps. The new
  // target becomes current for the deform lines that follow.
  bool Target(const std::vector<std::string>& w, ShapeScene& scene) {
    if (m_mesh < 0) return Fail("target outside a mesh");
    ShapeMesh& mesh = scene.meshes[static_cast<size_t>(m_mesh)];
    u32 index;
    if (w.size() < 2 || w.size() > 3) return Fail("target N [NAME] expected");
    if (!Whole(w[1], 0, kMaxTargets - 1, index, "target")) return false;
    if (w.size() == 3 && !IsName(w[2])) return Fail("target N [NAME] expected");
    for (const ShapeTarget& t : mesh.targets)
      if (t.index == index) return Fail("target " + w[1] + " given twice in the mesh");
    ShapeTarget t;
    t.index = index;
    if (w.size() == 3) t.name = w[2];
    mesh.targets.push_back(t);
    m_target = static_cast<s32>(mesh.targets.size()) - 1;
    return true;
  }

  bool Deform(const std::vector<std::string>& w, ShapeScene& scene) {
    // pull reads its own 10-word form and affects every part of the mesh. move, scale and turn
    // name one part, or use '*' for all.
    if (m_mesh < 0 || m_target < 0) return Fail(w[0] + " outside a target");
    ShapeMesh& mesh = scene.meshes[static_cast<size_t>(m_mesh)];
    ShapeDeform d;
    if (w[0] == "pull") {
      d.kind = ShapeDeform::PULL;
      double r;
      if (w.size() != 10 || w[4] != "radius" || w[6] != "by") return Fail("pull X Y Z radius R by DX DY DZ expected");
      if (!Coordinates(w, 1, d.point, "pull X Y Z")) return false;
      if (!Numbers(w, 5, 1, &r, "radius R")) return false;
      if (!(r > 0) || r > kMaxCoordinate) return Fail("radius " + w[5] + " must be above 0 and at most 1000000");
      d.radius = static_cast<f32>(r);
      d.hasPoint = true;
      if (!Coordinates(w, 7, d.by, "by DX DY DZ")) return false;
    } else {
      d.kind = w[0] == "move" ? ShapeDeform::MOVE : w[0] == "scale" ? ShapeDeform::SCALE : ShapeDeform::TURN;
      const bool about = d.kind != ShapeDeform::MOVE;
      // move must have exactly 6 words. scale and turn take either 6 words or 10 words with
      // "about" as the seventh.
      if (w.size() < 6 || w[2] != "by" || (!about && w.size() != 6) ||
          (about && w.size() != 6 && (w.size() != 10 || w[6] != "about"))) {
        if (d.kind == ShapeDeform::MOVE) return Fail("move PART by DX DY DZ expected");
        return Fail(w[0] + " PART by " + (d.kind == ShapeDeform::SCALE ? "SX SY SZ" : "AX AY AZ") +
                    " [about X Y Z] expected");
      }
      // '*' skips the lookup. ApplyTarget applies a deform whose part is negative to every part.
      if (w[1] != "*") {
        bool found = false;
        for (size_t p = 0; p < mesh.parts.size(); ++p)
          if (mesh.parts[p].name == w[1]) {
            d.part = static_cast<s32>(p);
            found = true;
          }
        if (!found) return Fail("no part named " + w[1] + " in the mesh");
      }
      if (!Coordinates(w, 3, d.by, "by X Y Z")) return false;
      // Only scale and turn can reach 10 words here, since move is held to exactly 6.
      if (w.size() == 10) {
        if (!Coordinates(w, 7, d.point, "about X Y Z")) return false;
        d.hasPoint = true;
      }
    }
    // Deforms keep their order, and ApplyTarget runs them in that order.
    mesh.targets[static_cast<size_t>(m_target)].deforms.push_back(d);
    return true;
  }

  std::vector<ShapeScene>& m_out;
  // Values set by let. They persist across scenes.
  std::map<std::string, double> m_names;
  // Each template's raw lines, kept for the whole text.
  std::map<std::string, std::vector<SourceLine>> m_templates;
  // Use chain of the line being read, outermost first, used for error context.
  std::vector<std::string> m_uses;
  bool m_recording = false;
  std::string m_recordName;
  int m_recordLine = 0;
  // Segment counts that new parts inherit. The segments statement sets them and each scene resets
  // them.
  u32 m_segments[2] = {16, 12};
  // Index of the current mesh in the last scene's meshes, and of the current target in that mesh's
  // targets. -1 means none.
  s32 m_mesh = -1;
  s32 m_target = -1;
  size_t m_linesRead = 0;
  std::string m_context;
  std::string m_error;
};

// ---------------------------------------------------------------------------
// Geometry

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }
// A zero vector maps to (0,1,0) instead of dividing by zero.
Vec Unit(Vec a) {
  const double l = Length(a);
  return l > 0 ? a * (1.0 / l) : Vec{0, 1, 0};
}
Vec FromF(const f32 v[3]) { return {v[0], v[1], v[2]}; }

// Position, normal and texture coordinates u, v in 0..1.
struct Vertex {
  Vec p, n;
  double u = 0, v = 0;
};

// One part's surface: vertices and outward triangles.
struct Surface {
  std::vector<Vertex> vertices;
  std::vector<u32> triangles;  // 3 per triangle
};

// Adds the quads of a grid of rows x columns vertices (row major).
void GridTriangles(Surface& s, u32 first, u32 rows, u32 columns) {
  // Each grid cell a,b (top) and d,e (below) becomes triangles a-b-e and a-e-d. BuildPart later
  // fixes the winding from the normals. For rows 2, columns 2 and first 0, this gives (0,1,3) and
  // (0,3,2).
  for (u32 r = 0; r + 1 < rows; ++r)
    for (u32 c = 0; c + 1 < columns; ++c) {
      const u32 a = first + r * columns + c, b = a + 1, d = a + columns, e = d + 1;
      s.triangles.insert(s.triangles.end(), {a, b, e, a, e, d});
    }
}

void Sphere(const ShapePart& p, Surface& s) {
  // Rows run from the band's top angle to its bottom. The last column repeats angle 0, so the seam
  // has duplicate vertices with u going 0..1.
  const u32 slices = p.segments[0], rings = p.segments[1];
  const double t0 = p.band[0] * kPi / 180, t1 = p.band[1] * kPi / 180;
  for (u32 i = 0; i <= rings; ++i) {
    const double t = t0 + (t1 - t0) * i / rings;
    for (u32 j = 0; j <= slices; ++j) {
      const double f = 2 * kPi * (j == slices ? 0 : j) / slices;
      const Vec d{std::sin(t) * std::cos(f), std::cos(t), std::sin(t) * std::sin(f)};
      Vertex v;
      v.p = {p.size[0] * d.x, p.size[1] * d.y, p.size[2] * d.z};
      // Dividing the unit direction by the radii gives the ellipsoid's outward normal, not the raw
      // direction.
      v.n = Unit({d.x / p.size[0], d.y / p.size[1], d.z / p.size[2]});
      v.u = static_cast<double>(j) / slices;
      v.v = static_cast<double>(i) / rings;
      s.vertices.push_back(v);
    }
  }
  GridTriangles(s, 0, rings + 1, slices + 1);
}

// Ring of radius size[0] in the xz plane, with a tube of radius size[1]. Both directions wrap with
// duplicated seam vertices. The tube direction itself is the normal.
void Torus(const ShapePart& p, Surface& s) {
  const u32 slices = p.segments[0], rings = p.segments[1];
  for (u32 i = 0; i <= rings; ++i) {
    const double t = 2 * kPi * (i == rings ? 0 : i) / rings;
    for (u32 j = 0; j <= slices; ++j) {
      const double f = 2 * kPi * (j == slices ? 0 : j) / slices;
      const Vec radial{std::cos(f), 0, std::sin(f)};
      const Vec n = radial * std::cos(t) + Vec{0, 1, 0} * std::sin(t);
      Vertex v;
      v.p = radial * p.size[0] + n * p.size[1];
      v.n = n;
      v.u = static_cast<double>(j) / slices;
      v.v = static_cast<double>(i) / rings;
      s.vertices.push_back(v);
    }
  }
  GridTriangles(s, 0, rings + 1, slices + 1);
}

// Along the axis from 0 to L (local y): a half sphere of radius ra below 0,
// the side from ra to rb, a half sphere of radius rb above L.
void Capsule(const ShapePart& p, double length, Surface& s) {
  // Builds a profile of rows around local y and sweeps each row around the axis. half+1 rows run
  // from the bottom pole to the equator, two rows form the side, and half+1 rows run from the top
  // equator to the pole. Rows that share a position but differ in normal give zero-area triangles,
  // which BuildPart drops.
  const u32 slices = p.segments[0];
  // Each cap takes half the second segment count, at least 2: 12 gives 6, and 2 gives 2.
  const u32 half = p.segments[1] / 2 < 2 ? 2 : p.segments[1] / 2;
  const double ra = p.size[0], rb = p.size[1];
  struct Row {
    double y, radius, ny, nr;  // height, ring radius, normal's axial and radial parts
  };
  std::vector<Row> rows;
  for (u32 k = 0; k <= half; ++k) {
    const double t = kPi - (kPi / 2) * k / half;
    rows.push_back({ra * std::cos(t), ra * std::sin(t), std::cos(t), std::sin(t)});
  }
  const Vec side = Unit({length, 0, -(rb - ra)});  // (radial, axial) of the side's normal
  rows.push_back({0, ra, side.z, side.x});
  rows.push_back({length, rb, side.z, side.x});
  for (u32 k = 0; k <= half; ++k) {
    const double t = (kPi / 2) - (kPi / 2) * k / half;
    rows.push_back({length + rb * std::cos(t), rb * std::sin(t), std::cos(t), std::sin(t)});
  }
  // v follows arc length along the profile, so texture rows are spaced by distance rather than by
  // row.
  double total = 0;
  std::vector<double> along(rows.size(), 0.0);
  for (size_t r = 1; r < rows.size(); ++r) {
    total += std::hypot(rows[r].y - rows[r - 1].y, rows[r].radius - rows[r - 1].radius);
    along[r] = total;
  }
  for (size_t r = 0; r < rows.size(); ++r)
    for (u32 j = 0; j <= slices; ++j) {
      const double f = 2 * kPi * (j == slices ? 0 : j) / slices;
      const Vec radial{std::cos(f), 0, std::sin(f)};
      Vertex v;
      v.p = radial * rows[r].radius + Vec{0, rows[r].y, 0};
      v.n = Unit(radial * rows[r].nr + Vec{0, rows[r].ny, 0});
      v.u = static_cast<double>(j) / slices;
      v.v = total > 0 ? along[r] / total : 0;
      s.vertices.push_back(v);
    }
  GridTriangles(s, 0, static_cast<u32>(rows.size()), slices + 1);
}

// A box of half sizes h with edges rounded by r: each face a grid whose
// outer cells bend round the edges (each face takes half of each edge).
void Box(const ShapePart& p, Surface& s) {
  // Sample points are spaced by tan so that each clamped point lies at 45°·i/k around this face's
  // half of the rounded edge. With k=1 the samples along an axis are -half, -(half-r), half-r,
  // half. An unrounded box has just the two corners.
  const double h[3] = {p.size[0] / 2.0, p.size[1] / 2.0, p.size[2] / 2.0};
  const double r = p.round;
  // Rounded boxes take one angle step per 8 segments, at least 1. For example 16 gives 2.
  const u32 k = r > 0 ? (p.segments[0] / 8 < 1 ? 1 : p.segments[0] / 8) : 0;
  auto samples = [&](double half) {
    std::vector<double> out;
    if (k == 0) return std::vector<double>{-half, half};
    for (u32 i = k + 1; i-- > 0;) out.push_back(-(half - r + r * std::tan((kPi / 4) * i / k)));
    for (u32 i = 0; i <= k; ++i) {
      const double x = half - r + r * std::tan((kPi / 4) * i / k);
      if (i == 0 && out.back() == x) continue;  // a side no longer than the rounding
      out.push_back(x);
    }
    return out;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      // b and c are the other two axes in cyclic order, so each face grid spans those two axes.
      const int b = (axis + 1) % 3, c = (axis + 2) % 3;
      const std::vector<double> sb = samples(h[b]), sc = samples(h[c]);
      const u32 first = static_cast<u32>(s.vertices.size());
      for (size_t i = 0; i < sc.size(); ++i)
        for (size_t j = 0; j < sb.size(); ++j) {
          double q[3];
          q[axis] = sign * h[axis];
          q[b] = sb[j];
          q[c] = sc[i];
          double inner[3], d[3];
          for (int a = 0; a < 3; ++a) {
            const double lim = h[a] - r;
            // Clamps the face point into the inner box. The offset d then points from the nearest
            // inner point, which gives the rounded normal. On the flat middle only the face axis
            // is non-zero.
            inner[a] = q[a] < -lim ? -lim : q[a] > lim ? lim : q[a];
            d[a] = q[a] - inner[a];
          }
          Vertex v;
          const Vec dv{d[0], d[1], d[2]};
          if (r > 0 && Length(dv) > 0) {
            v.n = Unit(dv);
            v.p = Vec{inner[0], inner[1], inner[2]} + v.n * r;
          } else {
            double n[3] = {0, 0, 0};
            n[axis] = sign;
            v.n = {n[0], n[1], n[2]};
            v.p = {q[0], q[1], q[2]};
          }
          // Each face has its own u and v running 0..1 across its grid.
          v.u = sb.size() > 1 ? static_cast<double>(j) / (sb.size() - 1) : 0;
          v.v = sc.size() > 1 ? static_cast<double>(i) / (sc.size() - 1) : 0;
          s.vertices.push_back(v);
        }
      GridTriangles(s, first, static_cast<u32>(sc.size()), static_cast<u32>(sb.size()));
    }
}

// Rotation by x, then y, then z (degrees).
Vec Rotate(Vec v, const f32 rot[3]) {
  // Angles in degrees, applied about x, then y, then z, all in the fixed frame.
  const double ax = rot[0] * kPi / 180, ay = rot[1] * kPi / 180, az = rot[2] * kPi / 180;
  Vec a{v.x, v.y * std::cos(ax) - v.z * std::sin(ax), v.y * std::sin(ax) + v.z * std::cos(ax)};
  Vec b{a.x * std::cos(ay) + a.z * std::sin(ay), a.y, -a.x * std::sin(ay) + a.z * std::cos(ay)};
  return {b.x * std::cos(az) - b.y * std::sin(az), b.x * std::sin(az) + b.y * std::cos(az), b.z};
}

// The part's surface in the scene's space at rest, triangles facing out.
Surface BuildPart(const ShapePart& p) {
  // A capsule is built along local y and mapped onto from→to. Other kinds are scaled, rotated and
  // then moved to at. Normals take the inverse scale, which keeps them perpendicular to the scaled
  // surface.
  Surface s;
  if (p.kind == SHAPE_CAPSULE) {
    const Vec a = FromF(p.at), b = FromF(p.to);
    const double length = Length(b - a);
    Capsule(p, length, s);
    // Local y onto the axis; x and z any pair square to it.
    const Vec y = Unit(b - a);
    // Takes z as the reference unless the axis lies nearly along z, so the cross product never
    // collapses.
    const Vec x = Unit(Cross(y, std::fabs(y.z) < 0.99 ? Vec{0, 0, 1} : Vec{1, 0, 0}));
    const Vec z = Cross(x, y);
    for (Vertex& v : s.vertices) {
      v.p = a + x * v.p.x + y * v.p.y + z * v.p.z;
      v.n = Unit(x * v.n.x + y * v.n.y + z * v.n.z);
    }
  } else {
    if (p.kind == SHAPE_SPHERE) Sphere(p, s);
    if (p.kind == SHAPE_TORUS) Torus(p, s);
    if (p.kind == SHAPE_BOX) Box(p, s);
    for (Vertex& v : s.vertices) {
      v.p = Rotate({v.p.x * p.scale[0], v.p.y * p.scale[1], v.p.z * p.scale[2]}, p.rot) + FromF(p.at);
      v.n = Unit(Rotate({v.n.x / p.scale[0], v.n.y / p.scale[1], v.n.z / p.scale[2]}, p.rot));
    }
  }
  // Triangles face where their corners' normals point; those without area go.
  std::vector<u32> kept;
  kept.reserve(s.triangles.size());
  for (size_t t = 0; t + 2 < s.triangles.size(); t += 3) {
    u32 a = s.triangles[t], b = s.triangles[t + 1], c = s.triangles[t + 2];
    const Vec cross = Cross(s.vertices[b].p - s.vertices[a].p, s.vertices[c].p - s.vertices[a].p);
    const double area = Length(cross);
    const double scale = Length(s.vertices[b].p - s.vertices[a].p) + Length(s.vertices[c].p - s.vertices[a].p);
    // The threshold grows with the square of edge length. It drops triangles that collapse at
    // poles, seams and repeated rows, and the negated test drops NaN areas too.
    if (!(area > 1e-9 * scale * scale)) continue;
    const Vec n = s.vertices[a].n + s.vertices[b].n + s.vertices[c].n;
    // Swapping two corners makes the winding agree with the corners' normals, so the grids' own
    // winding does not matter.
    if (Dot(cross, n) < 0) std::swap(b, c);
    kept.insert(kept.end(), {a, b, c});
  }
  s.triangles.swap(kept);
  return s;
}

// The part's vertices as target t of the mesh moves them (positions and normals).
void ApplyTarget(const ShapeTarget& target, size_t partIndex, const ShapePart& part, std::vector<Vertex>& vertices) {
  // Deforms apply in sequence, each on the result of the one before. Move shifts positions only.
  // Scale and turn act about the given point, or else the part's at, and adjust normals. Pull
  // moves points within its radius and leaves normals alone.
  for (const ShapeDeform& d : target.deforms) {
    if (d.kind != ShapeDeform::PULL && d.part >= 0 && static_cast<size_t>(d.part) != partIndex) continue;
    for (Vertex& v : vertices) {
      if (d.kind == ShapeDeform::MOVE) {
        v.p = v.p + FromF(d.by);
      } else if (d.kind == ShapeDeform::SCALE) {
        const Vec about = d.hasPoint ? FromF(d.point) : FromF(part.at);
        const Vec rel = v.p - about;
        v.p = about + Vec{rel.x * d.by[0], rel.y * d.by[1], rel.z * d.by[2]};
        // A zero factor on any axis leaves the normals as they were.
        if (d.by[0] != 0 && d.by[1] != 0 && d.by[2] != 0) v.n = Unit({v.n.x / d.by[0], v.n.y / d.by[1], v.n.z / d.by[2]});
      } else if (d.kind == ShapeDeform::TURN) {
        const Vec about = d.hasPoint ? FromF(d.point) : FromF(part.at);
        v.p = about + Rotate(v.p - about, d.by);
        v.n = Rotate(v.n, d.by);
      } else {
        // Falloff (1-d²)², with d as the distance over the radius. At d=0.5 the point moves 0.5625
        // of 'by'; at d≥1 it does not move.
        const double dist = Length(v.p - FromF(d.point)) / d.radius;
        if (dist >= 1) continue;
        const double f = (1 - dist * dist) * (1 - dist * dist);
        v.p = v.p + FromF(d.by) * f;
      }
    }
  }
}

// Scales the three low bytes and keeps the top byte (alpha). Values are rounded and clamped to
// 255. For example 0xFF804020 at 0.5 gives 0xFF402010.
u32 Shade(u32 colour, double shade) {
  u32 out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double c = ((colour >> shift) & 0xFF) * shade;
    const u32 b = c >= 255 ? 255u : static_cast<u32>(std::lround(c));
    out |= b << shift;
  }
  return out;
}

std::string Num(double v) {
  // Values below 5e-7 in size are written as 0.
  if (std::fabs(v) < 5e-7) v = 0;  // no "-0" nor noise around zero
  char buf[32];
  // Seven significant digits, e.g. 0.1234567 or 1.5e+07.
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string Hex(u32 v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// A description's colour (0xAARRGGBB, as colours are written by hand) as
// the scene file stores colour words: red in the low byte (0xAABBGGRR).
u32 SceneColour(u32 argb) {
  // Swaps bytes 0 and 2: 0xFF112233 becomes 0xFF332211.
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// A part's rest surface and the skin slot of its first vertex. A mesh's parts take consecutive
// runs of slots.
struct PartBuild {
  Surface rest;
  u32 firstSlot = 0;
};

}  // namespace

bool ParseShapeText(const char* text, std::vector<ShapeScene>& out, std::string& error) {
  // Clears the output first. After a failure, out keeps the scenes read before the failing line.
  out.clear();
  Reader reader(out);
  return reader.Read(text, error);
}

bool WriteShapeScene(const ShapeScene& scene, std::string& text, std::string& error, const ShapeLimits& limits) {
  // text stays empty after any failure and is set only once the whole scene has been written.
  text.clear();
  std::ostringstream o;
  o << "# Written by shapegen: the scene \"" << scene.name << "\" of rounded parts.\n";
  o << "version 14\n";
  for (const ShapeMaterial& m : scene.materials) {
    o << "material   # " << m.name << "\n";
    o << "  diffuse " << Hex(SceneColour(m.diffuse)) << "\n  ambient " << Hex(SceneColour(m.ambient))
      << "\n  specular " << Hex(SceneColour(m.specular)) << "\n  emission " << Hex(SceneColour(m.emission))
      << "\n  flags " << Hex(m.flags) << "\n";
    if (m.alpha != 255) o << "  alpha " << static_cast<int>(m.alpha) << "\n";
    if (m.shininess) o << "  shininess " << static_cast<int>(m.shininess) << "\n";
    if (!m.map.empty()) o << "  map 0 " << m.map << "\n";
  }
  // Even a scene with no bones gets a root node.
  std::vector<ShapeBone> bones = scene.bones;
  if (bones.empty()) {
    bones.emplace_back();
    bones.back().name = "root";
  }
  for (const ShapeBone& b : bones) {
    o << "node name " << b.name << " pos " << Num(b.at[0]) << " " << Num(b.at[1]) << " " << Num(b.at[2]);
    // The parent is written as an index. Bone's ordering rule keeps it below the child's own
    // index.
    if (b.parent >= 0) o << " parent " << b.parent;
    o << "\n";
  }

  // Corners written so far across the meshes, compared with limits.maxVertices after each mesh.
  u64 written = 0;
  // Normalised again, since a scene may never have passed through Light.
  const Vec light = Unit(FromF(scene.light));
  for (size_t mi = 0; mi < scene.meshes.size(); ++mi) {
    const ShapeMesh& mesh = scene.meshes[mi];
    const std::string label = "mesh " + std::to_string(mi) + (mesh.name.empty() ? "" : " (" + mesh.name + ")");
    if (mesh.parts.empty()) {
      error = label + " has no parts";
      return false;
    }
    bool skinned = false;
    // A mesh counts as skinned when any part follows a bone other than the mesh's own, or blends
    // into another bone.
    for (const ShapePart& p : mesh.parts) skinned |= p.bone != mesh.bone || p.blendBone >= 0;
    if (skinned && !mesh.targets.empty()) {
      error = label + ": a mesh whose parts follow other bones takes no targets";
      return false;
    }
    // Written positions are relative to the mesh bone's world position.
    const Vec origin = FromF(bones[mesh.bone].world);

    std::vector<PartBuild> parts(mesh.parts.size());
    u32 slots = 0;
    for (size_t pi = 0; pi < mesh.parts.size(); ++pi) {
      parts[pi].rest = BuildPart(mesh.parts[pi]);
      parts[pi].firstSlot = slots;
      slots += static_cast<u32>(parts[pi].rest.vertices.size());
    }
    // Skin slots index rest vertices, so the total must fit the 65535 limit.
    if (skinned && slots > 65535) {
      error = label + ": " + std::to_string(slots) + " skin slots; a skin holds 65535 at most";
      return false;
    }
    // Materials in the order they first appear among the parts.
    std::vector<u32> materials;
    // Each material's list holds every corner of the parts using it. Corners are written one by
    // one, so the count is the triangle index count.
    for (const ShapePart& p : mesh.parts) {
      bool seen = false;
      for (u32 m : materials) seen |= m == p.material;
      if (!seen) materials.push_back(p.material);
    }
    for (u32 m : materials) {
      u64 corners = 0;
      for (size_t pi = 0; pi < mesh.parts.size(); ++pi)
        if (mesh.parts[pi].material == m) corners += parts[pi].rest.triangles.size();
      if (corners > kMaxListVertices) {
        error = label + ": material " + scene.materials[m].name + " takes " + std::to_string(corners) +
                " vertices; a triangle list holds 65535 at most";
        return false;
      }
    }
    // The chain: the drawn mesh, its rest copy, then targets 0 .. the highest.
    u32 chain = 0;
    // chain is one past the highest target index, or 0 when there are no targets.
    for (const ShapeTarget& t : mesh.targets) chain = t.index + 1 > chain ? t.index + 1 : chain;
    u64 meshVertices = 0;
    for (const PartBuild& pb : parts) meshVertices += pb.rest.triangles.size();
    // With targets, the drawn element, the rest copy and one element per index up to the highest
    // are written. Targets 0 and 3 give chain 4 and 6 copies. Without targets, one copy is
    // written.
    written += meshVertices * (chain ? chain + 2 : 1);
    if (written > limits.maxVertices) {
      error = label + ": the scene takes more than " + std::to_string(limits.maxVertices) + " vertices";
      return false;
    }

    // Every element's vertices (element 0 the rest, element 1 + t target t).
    std::vector<std::vector<std::vector<Vertex>>> elements(chain + 1);
    // Element e copies the rest vertices and applies target e-1. An index with no target stays at
    // rest.
    for (u32 e = 0; e <= chain; ++e) {
      elements[e].resize(parts.size());
      for (size_t pi = 0; pi < parts.size(); ++pi) {
        elements[e][pi] = parts[pi].rest.vertices;
        if (e == 0) continue;
        for (const ShapeTarget& t : mesh.targets)
          if (t.index == e - 1) ApplyTarget(t, pi, mesh.parts[pi], elements[e][pi]);
      }
    }
    // One box over all elements, so every morph fits inside the same bounds.
    Vec lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (const auto& element : elements)
      for (const auto& part : element)
        for (const Vertex& v : part) {
          const Vec p = v.p - origin;
          lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
          hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
    // A box spanning 0..2 becomes -1..3.
    if (skinned) {
      // Bones move the vertices: the box grows by its own size each way.
      const Vec size = hi - lo;
      lo = lo - size * 0.5;
      hi = hi + size * 0.5;
    }
    std::ostringstream box;
    box << " box " << Num(lo.x) << " " << Num(lo.y) << " " << Num(lo.z) << " " << Num(hi.x - lo.x) << " "
        << Num(hi.y - lo.y) << " " << Num(hi.z - lo.z);

    // Its node is the mesh's bone index. A priority of 0 writes no flags word.
    o << "mesh node " << mesh.bone << box.str();
    if (mesh.priority) o << " flags " << static_cast<int>(mesh.priority);
    if (skinned) o << " buffer " << slots;
    o << "   # " << label << "\n";
    // Each bone gets the rest vertices it weighs, with positions relative to the bone and normals
    // scaled by 127. The part's bone takes 1-blend and the blend bone takes blend, where blend is
    // the vertex's clamped share along FROM→TO. With FROM y=0, TO y=2 and a vertex at y=0.5, the
    // shares are 0.75 and 0.25.
    if (skinned) {
      // Each bone's skin vertices: the slot's rest position from the bone.
      for (size_t bi = 0; bi < bones.size(); ++bi) {
        std::ostringstream sv;
        bool any = false;
        for (size_t pi = 0; pi < mesh.parts.size(); ++pi) {
          const ShapePart& part = mesh.parts[pi];
          const Vec bonePos = FromF(bones[bi].world);
          for (size_t vi = 0; vi < parts[pi].rest.vertices.size(); ++vi) {
            const Vertex& v = parts[pi].rest.vertices[vi];
            double w = 0;
            double blend = 0;
            if (part.blendBone >= 0) {
              const Vec from = FromF(part.blendFrom), axis = FromF(part.blendTo) - from;
              blend = Dot(v.p - from, axis) / Dot(axis, axis);
              blend = blend < 0 ? 0 : blend > 1 ? 1 : blend;
            }
            if (part.bone == bi) w += 1 - blend;
            // If the blend bone is the part's own bone, the two shares add up to 1.
            if (part.blendBone >= 0 && static_cast<size_t>(part.blendBone) == bi) w += blend;
            if (w <= 0) continue;
            const Vec rel = v.p - bonePos;
            sv << "    sv " << Num(rel.x) << " " << Num(rel.y) << " " << Num(rel.z) << " " << Num(v.n.x * 127) << " "
               << Num(v.n.y * 127) << " " << Num(v.n.z * 127) << " " << Num(w) << " "
               << parts[pi].firstSlot + vi << "\n";
            any = true;
          }
        }
        // A bone with no weighted vertex writes no block.
        if (any) o << "  bone " << bi << "\n" << sv.str();
      }
    }
    // Without targets only element 0 is written. With targets, e=1 writes the rest copy and e≥2
    // writes target e-2, both read from elements[e-1].
    for (u32 e = 0; e <= chain + (chain ? 1 : 0); ++e) {
      // Element 0 is drawn, 1 the rest copy, 2 + t target t.
      const u32 source = e == 0 ? 0 : e - 1;
      if (e == 1) o << "morph" << box.str() << "   # the rest copy\n";
      if (e >= 2) {
        o << "morph" << box.str() << "   # target " << e - 2;
        for (const ShapeTarget& t : mesh.targets)
          if (t.index == e - 2 && !t.name.empty()) o << ": " << t.name;
        o << "\n";
      }
      for (u32 m : materials) {
        o << "  prim 26 material " << m << "   # " << scene.materials[m].name << "\n";
        Vec plo{1e30, 1e30, 1e30}, phi{-1e30, -1e30, -1e30};
        std::vector<u32> slotsOfCorners;
        for (size_t pi = 0; pi < mesh.parts.size(); ++pi) {
          const ShapePart& part = mesh.parts[pi];
          if (part.material != m) continue;
          // The part's own colour, if given, replaces the material's diffuse as the base.
          const u32 base = part.hasColour ? part.colour : scene.materials[m].diffuse;
          const std::vector<Vertex>& vs = elements[source][pi];
          const std::vector<Vertex>& rest = parts[pi].rest.vertices;
          for (u32 index : parts[pi].rest.triangles) {
            const Vertex& v = vs[index];
            const Vec p = v.p - origin;
            plo = {std::fmin(plo.x, p.x), std::fmin(plo.y, p.y), std::fmin(plo.z, p.z)};
            phi = {std::fmax(phi.x, p.x), std::fmax(phi.y, p.y), std::fmax(phi.z, p.z)};
            // Lighting uses the rest normal, so targets do not change the baked colours. With
            // ambient 0.55 a face turned to the light gets 1.0, and one turned away gets 0.55.
            const double lit = scene.shade ? scene.ambient + (1 - scene.ambient) * std::fmax(0.0, Dot(rest[index].n, light))
                                           : 1.0;
            o << "    v " << Num(p.x) << " " << Num(p.y) << " " << Num(p.z) << " uv " << Num(v.u) << " " << Num(v.v)
              << " c " << Hex(SceneColour(Shade(base, lit))) << " n " << Num(v.n.x) << " " << Num(v.n.y) << " "
              << Num(v.n.z) << "\n";
            // Records each written corner's rest slot, for the skin index lines.
            slotsOfCorners.push_back(parts[pi].firstSlot + index);
          }
        }
        // Skin index lines list 16 slots each, in the order the corners were written.
        if (skinned)
          for (size_t i = 0; i < slotsOfCorners.size(); i += 16) {
            o << "    index";
            for (size_t j = i; j < i + 16 && j < slotsOfCorners.size(); ++j) o << " " << slotsOfCorners[j];
            o << "\n";
          }
        // The centre of this list's own bounds in this element, relative to the mesh origin.
        o << "    centre " << Num((plo.x + phi.x) / 2) << " " << Num((plo.y + phi.y) / 2) << " "
          << Num((plo.z + phi.z) / 2) << "\n";
      }
    }
  }
  text = o.str();
  return true;
}
