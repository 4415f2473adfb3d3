/*
 * Turns a line-based text description of an animation into an AnimSpec, then encodes that spec as
 * little-endian bytes. ParseAnimText fills in the tracks, keys, block counts, signature and
 * truncate length. It records every bad line as "file:line: reason" and goes on with the next
 * line. EncodeAnim writes a header, then walks the kinds in table order and writes each kind's
 * tracks in the order they were parsed. A non-negative keyCount, width, blockCount or truncate
 * replaces the value EncodeAnim would derive, so files with inconsistent counts can be produced on
 * purpose.
 */
#include "tools/lib/AnimWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/core/Half.h"

namespace {

// A track's kind is its index here: 0 rot, 1 pos, 2 scale, 3 morph, 4 visible. The need table and
// EncodeAnim's branches depend on this order.
const char* const kKinds[5] = {"rot", "pos", "scale", "morph", "visible"};

void Put8(std::vector<u8>& v, u32 x) { v.push_back(static_cast<u8>(x)); }
void Put16(std::vector<u8>& v, u32 x) {
  Put8(v, x);
  Put8(v, x >> 8);
}

s32 Clamp(s64 v, s64 lo, s64 hi) { return static_cast<s32>(v < lo ? lo : (v > hi ? hi : v)); }

// Base 0 accepts 0x and leading-zero octal forms, so "010" reads as 8. Any trailing text is
// rejected.
bool ToInt(const std::string& s, s64& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end) return false;
  out = v;
  return true;
}

// Rejects trailing text as well as infinities and NaN.
bool ToFloat(const std::string& s, f32& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (*end || !std::isfinite(v)) return false;
  out = static_cast<f32>(v);
  return true;
}

std::string Format(const char* file, int line, const std::string& why) {
  return std::string(file) + ":" + std::to_string(line) + ": " + why;
}

// Raw keys write their three words unchanged. Otherwise missing values default to (0, 0, 0, 1).
// The first word holds x, scaled by 16384 and clamped to 15 bits and shifted left, with the sign
// of w in bit 0: x=0.5, w=-1 gives 0x4001. The magnitude of w is not stored.
void PutRotation(std::vector<u8>& out, const AnimKeySpec& k) {
  if (k.raw) {
    for (s16 w : k.words) Put16(out, static_cast<u16>(w));
    return;
  }
  const f32 x = k.values.size() > 0 ? k.values[0] : 0.0f, y = k.values.size() > 1 ? k.values[1] : 0.0f;
  const f32 z = k.values.size() > 2 ? k.values[2] : 0.0f, w = k.values.size() > 3 ? k.values[3] : 1.0f;
  const s32 sx = Clamp(std::lround(x * 16384.0f), -16384, 16383);
  const s32 s0 = static_cast<s32>(static_cast<u32>(sx) << 1) | (w < 0.0f ? 1 : 0);
  Put16(out, static_cast<u16>(s0));
  Put16(out, static_cast<u16>(Clamp(std::lround(y * 16384.0f), -32768, 32767)));
  Put16(out, static_cast<u16>(Clamp(std::lround(z * 16384.0f), -32768, 32767)));
}

}  // namespace

int AnimKindFromName(const std::string& name) {
  for (int i = 0; i < 5; ++i)
    if (name == kKinds[i]) return i;
  return -1;
}

// Text after ';' or '#' is ignored. Returns true only if this call added no errors. A rejected
// track line clears track, so its keys are reported as outside a track instead of joining the
// previous track.
bool ParseAnimText(const std::string& text, const char* fileName, AnimSpec& out, std::vector<std::string>& errors) {
  const size_t before = errors.size();
  const char* file = fileName ? fileName : "<text>";
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  AnimTrackSpec* track = nullptr;
  while (std::getline(lines, raw)) {
    ++line;
    const size_t cut = raw.find_first_of(";#");
    if (cut != std::string::npos) raw.resize(cut);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (w[0] == "track") {
      track = nullptr;
      s64 index = 0;
      const int kind = w.size() >= 3 ? AnimKindFromName(w[1]) : -1;
      if (kind < 0 || !ToInt(w[2], index) || index < 0 || index > 255) {
        errors.push_back(Format(file, line, "expected 'track <rot|pos|scale|morph|visible> <index 0..255>'"));
        continue;
      }
      AnimTrackSpec t;
      t.kind = static_cast<u8>(kind);
      t.index = static_cast<u32>(index);
      t.line = line;
      bool bad = false;
      // Reads name/value pairs starting at word 3. A trailing name with no value fails the i+1
      // check, and a repeated option keeps the later value.
      for (size_t i = 3; i + 1 < w.size() + 1 && i < w.size(); i += 2) {
        s64 v = 0;
        if (i + 1 >= w.size() || !ToInt(w[i + 1], v) || v < 0 || v > 65535 ||
            (w[i] != "keys" && w[i] != "width")) {
          bad = true;
          break;
        }
        if (w[i] == "keys") t.keyCount = v;
        else t.width = v;
      }
      if (bad) {
        errors.push_back(Format(file, line, "track options are 'keys <n>' and 'width <bytes>' (0..65535)"));
        continue;
      }
      out.tracks.push_back(t);
      track = &out.tracks.back();
      continue;
    }
    if (w[0] == "count") {
      s64 n = 0;
      const int kind = w.size() == 3 ? AnimKindFromName(w[1]) : -1;
      if (kind < 0 || !ToInt(w[2], n) || n < 0 || n > 255) {
        errors.push_back(Format(file, line, "expected 'count <kind> <0..255>'"));
        continue;
      }
      out.blockCount[kind] = n;
      continue;
    }
    if (w[0] == "signature") {
      if (w.size() != 2 || w[1].size() != 4) {
        errors.push_back(Format(file, line, "a signature is four characters"));
        continue;
      }
      out.signature = w[1];
      continue;
    }
    if (w[0] == "truncate") {
      s64 n = 0;
      if (w.size() != 2 || !ToInt(w[1], n) || n < 0) {
        errors.push_back(Format(file, line, "expected 'truncate <bytes>'"));
        continue;
      }
      out.truncate = n;
      continue;
    }
    // A key.
    s64 time = 0;
    if (!ToInt(w[0], time)) {
      errors.push_back(Format(file, line, "expected 'track', 'count', 'signature', 'truncate' or a key"));
      continue;
    }
    if (!track) {
      errors.push_back(Format(file, line, "key outside a track"));
      continue;
    }
    if (time < 0 || time > 65535) {
      errors.push_back(Format(file, line, "key time outside 0..65535"));
      continue;
    }
    AnimKeySpec k;
    k.time = static_cast<s32>(time);
    if (!track->keys.empty() && k.time < track->keys.back().time) {
      errors.push_back(Format(file, line, "key times must ascend"));
      continue;
    }
    // Visible tracks may start at any frame; every other kind needs a key at frame 0.
    if (track->keys.empty() && track->kind != 4 && k.time != 0) {
      errors.push_back(Format(file, line, "the first key is at frame 0"));
      continue;
    }
    // Values from -32768 to 65535 keep only their low 16 bits, so -1 and 65535 give the same word.
    if (w.size() >= 2 && w[1] == "raw") {
      s64 v[3];
      if (track->kind != 0 || w.size() != 5 || !ToInt(w[2], v[0]) || !ToInt(w[3], v[1]) || !ToInt(w[4], v[2]) ||
          v[0] < -32768 || v[0] > 65535 || v[1] < -32768 || v[1] > 65535 || v[2] < -32768 || v[2] > 65535) {
        errors.push_back(Format(file, line, "raw keys are rotations of three 16-bit words"));
        continue;
      }
      k.raw = true;
      for (int i = 0; i < 3; ++i) k.words[i] = static_cast<s16>(static_cast<u16>(v[i] & 0xFFFF));
      track->keys.push_back(k);
      continue;
    }
    bool bad = false;
    for (size_t i = 1; i < w.size(); ++i) {
      f32 f;
      if (!ToFloat(w[i], f)) {
        bad = true;
        break;
      }
      k.values.push_back(f);
    }
    // Rotation keys take x y z w, position and scale three values, visibility one. Morph keys take
    // any nonzero count, but it must match the track's first key.
    const size_t need[5] = {4, 3, 3, 0, 1};
    if (bad || (track->kind != 3 && k.values.size() != need[track->kind]) ||
        (track->kind == 3 && (k.values.empty() ||
                              (!track->keys.empty() && k.values.size() != track->keys[0].values.size())))) {
      errors.push_back(Format(file, line, std::string("bad values for a ") + kKinds[track->kind] + " key"));
      continue;
    }
    track->keys.push_back(k);
  }
  return errors.size() == before;
}

// The header is the signature padded with zero bytes to four, then five zero bytes. For each kind
// it writes a count byte, then for each track a 16-bit key count and an index byte. Morph tracks
// also get a 16-bit width that defaults to four bytes a weight.
std::vector<u8> EncodeAnim(const AnimSpec& spec) {
  std::vector<u8> out;
  for (int i = 0; i < 4; ++i) Put8(out, i < static_cast<int>(spec.signature.size()) ? static_cast<u8>(spec.signature[i]) : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put8(out, 0);
  for (u8 kind = 0; kind < 5; ++kind) {
    std::vector<const AnimTrackSpec*> tracks;
    for (const AnimTrackSpec& t : spec.tracks)
      if (t.kind == kind) tracks.push_back(&t);
    Put8(out, static_cast<u32>(spec.blockCount[kind] >= 0 ? spec.blockCount[kind] : static_cast<s64>(tracks.size())));
    for (const AnimTrackSpec* t : tracks) {
      const size_t n = t->keys.size();
      Put16(out, static_cast<u32>(t->keyCount >= 0 ? t->keyCount : static_cast<s64>(n)));
      Put8(out, t->index);
      size_t weights = 0;
      if (kind == 3) {
        weights = n ? t->keys[0].values.size() : 0;
        Put16(out, static_cast<u32>(t->width >= 0 ? t->width : static_cast<s64>(4 * weights)));
      }
      for (size_t k = 0; k < n; ++k) {
        const AnimKeySpec& key = t->keys[k];
        // Every key except a visibility key ends with the next key's time, or 0 for the last key.
        // A visibility key writes its flag byte and its own time instead.
        const u32 nextTime = k + 1 < n ? static_cast<u32>(t->keys[k + 1].time) : 0u;
        if (kind == 0) {
          PutRotation(out, key);
        } else if (kind == 1 || kind == 2) {
          for (int i = 0; i < 3; ++i) {
            RHalf h;
            h.FromFloat(key.values[static_cast<size_t>(i)]);
            Put16(out, h.bits);
          }
        } else if (kind == 3) {
          // Each weight becomes a byte: 0.5 gives lround(127.5) = 128, and values outside 0..1
          // clamp to 0 or 255.
          for (f32 wv : key.values) Put8(out, static_cast<u32>(Clamp(std::lround(wv * 255.0f), 0, 255)));
        } else {
          Put8(out, key.values[0] != 0.0f ? 1u : 0u);
          Put16(out, static_cast<u32>(key.time));
          continue;
        }
        Put16(out, nextTime);
      }
    }
  }
  // The cut is applied only when it is shorter than the encoded data, so a larger truncate leaves
  // the output as it is.
  if (spec.truncate >= 0 && static_cast<size_t>(spec.truncate) < out.size()) out.resize(static_cast<size_t>(spec.truncate));
  return out;
}
