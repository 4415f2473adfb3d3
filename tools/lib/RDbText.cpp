/*
 * Converts between a line-based text form and RDb databases. Parse reads "[record]" lines and
 * "<type> <key> = <value>" lines into records_. It hashes each name, refuses repeated hashes and
 * encodes each value by its type code. Errors collect in errors_ with file and line, and parsing
 * resumes at the next line. Build copies the records, adds or updates the FILE_INFO record's __rev
 * key unless told to omit it, and hands everything to RDbWriter. Dump lists a loaded RDb in the
 * same syntax, using source names where the hashes match and falling back to "#" hashes and raw
 * hex whenever the typed syntax could not reproduce the bytes.
 */
#include "tools/lib/RDbText.h"
#include "engine/core/HostFile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/ByteOrder.h"
#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/RDbWriter.h"

namespace {

const char kFileInfo[] = "FILE_INFO";
const char kRevKey[] = "__rev";
// The table names code 13 "s32", so the revision is stored as a 4-byte integer.
const u8 kCodeRev = 13;
const u32 kHashImageSize = 36;  // 32 bytes of text, then the u32 hash

struct TypeNameEntry {
  u8 code;
  const char* name;
};

// Canonical names of the codes; the first name of a code is the one listings
// use. Other codes are written by number.
const TypeNameEntry kTypeNames[] = {
    {2, "float"},   {4, "speed"},  {5, "distance"}, {6, "angle"}, {7, "u8"},
    {8, "u16"},     {9, "int"},    {10, "color"},   {11, "s8"},   {12, "u16b"},
    {13, "s32"},    {14, "bool"},  {15, "byte"},    {18, "id"},   {26, "vec3"},
    {34, "link"},   {35, "string"}, {36, "hash"},   {37, "name"}, {35, "text"},
};

// Kinds group the type codes by how their values are encoded in text and in bytes.
enum ValueKind { KIND_FLOAT, KIND_U8, KIND_S8, KIND_BYTE, KIND_BOOL, KIND_U16, KIND_S32,
                 KIND_COLOR, KIND_VEC3, KIND_LINK, KIND_TEXT, KIND_NAME, KIND_FLOATS };

// Codes not listed, including unnamed ones, fall to KIND_FLOATS and take a list of floats.
ValueKind KindOf(u8 code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: return KIND_FLOAT;
    case 7: return KIND_U8;
    case 11: return KIND_S8;
    case 15: return KIND_BYTE;
    case 14: return KIND_BOOL;
    case 8: case 12: case 16: case 18: return KIND_U16;
    case 9: case 13: case 17: return KIND_S32;
    case 10: return KIND_COLOR;
    case 26: return KIND_VEC3;
    case 34: return KIND_LINK;
    case 35: return KIND_TEXT;
    case 36: case 37: return KIND_NAME;
    default: return KIND_FLOATS;
  }
}

// A trailing '\r' is stripped as well, so CRLF lines parse like LF lines.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// The value of a key line without its comment: a ';' outside quotes starts
// one. A value in double quotes ends with the first closing quote that only
// blanks or a comment follow; any other value ends before its first ';'.
std::string StripComment(const std::string& value) {
  if (!value.empty() && value[0] == '"') {
    // Each quote is tried in turn as the closing one. Example: for `"a;b" ; c`, the quote at index
    // 4 is followed by blanks and ';', so `"a;b"` is returned.
    for (size_t q = value.find('"', 1); q != std::string::npos; q = value.find('"', q + 1)) {
      size_t rest = q + 1;
      while (rest < value.size() && (value[rest] == ' ' || value[rest] == '\t')) ++rest;
      if (rest == value.size() || value[rest] == ';') return value.substr(0, q + 1);
    }
  }
  // With no valid closing quote, the value is cut at its first ';'.
  return Trim(value.substr(0, value.find(';')));
}

// Splits on blanks and commas.
std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> items;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!cur.empty()) items.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) items.push_back(cur);
  return items;
}

// The sign is handled by hand because strtoull would accept a '-' itself and negate the value. A
// doubled sign or a '+' is refused. Base 0 allows 0x and octal forms. A value is refused on
// ERANGE, on trailing characters, or outside lo..hi; for example "-129" with lo -128 fails.
bool ParseInt(const std::string& s, s64 lo, s64 hi, s64& out) {
  if (s.empty()) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  errno = 0;
  bool neg = (*p == '-');
  s64 v;
  if (neg) {
    unsigned long long u = std::strtoull(p + 1, &end, 0);
    // Negatives may have a magnitude up to 2^63 and positives up to 2^63-1, so both ends of s64
    // can be read.
    if (p[1] == '-' || p[1] == '+' || u > 0x8000000000000000ull) return false;
    v = -static_cast<s64>(u);
  } else {
    unsigned long long u = std::strtoull(p, &end, 0);
    if (*p == '+' || u > 0x7FFFFFFFFFFFFFFFull) return false;
    v = static_cast<s64>(u);
  }
  if (errno != 0 || end == p || *end != 0) return false;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Parses as a double and refuses finite values beyond the f32 maximum; infinities and NaN
// spellings that strtod reads are kept.
bool ParseFloat(const std::string& s, f32& out) {
  if (s.empty()) return false;
  const char* p = s.c_str();
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(p, &end);
  if (end == p || *end != 0) return false;
  if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) return false;
  out = static_cast<f32>(d);
  return true;
}

void PutF32(std::vector<u8>& v, f32 f) {
  u32 bits;
  std::memcpy(&bits, &f, 4);
  AppendLE32(v, bits);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name as written: '#' and eight hex digits give that hash directly; any
// other name beginning with '#' is refused.
bool NameHash(const std::string& name, u32& hash) {
  if (!name.empty() && name[0] == '#') {
    // Nine characters means the '#' and eight hex digits; for example "#0000001F" gives 0x1F.
    if (name.size() != 9) return false;
    u32 h = 0;
    for (size_t i = 1; i < 9; ++i) {
      int d = HexDigit(name[i]);
      if (d < 0) return false;
      h = (h << 4) | static_cast<u32>(d);
    }
    hash = h;
    return true;
  }
  hash = Hash::Compute(name.c_str());
  return true;
}

// Writes a 36-byte image: 32 bytes of zero-padded text, then the LE32 hash of the text. Capping
// names at 31 characters always leaves a zero inside the 32 bytes, and IsPlainImage requires that
// zero when listing.
bool PutHashImage(std::vector<u8>& out, const std::string& name, std::string& why) {
  if (name.size() >= 32) {
    why = "name longer than 31 characters";
    return false;
  }
  if (name.find('\0') != std::string::npos) {
    why = "name holds a zero byte";
    return false;
  }
  size_t start = out.size();
  out.resize(start + 32, 0);
  std::memcpy(&out[start], name.data(), name.size());
  AppendLE32(out, Hash::Compute(name.c_str()));
  return true;
}

}  // namespace

// The revision defaults to 1, written unless forced otherwise or omitted.
RDbText::RDbText() : revision_(1), forceRevision_(false), omitRevision_(false) {}

// The first matching entry wins, so code 35 lists as "string", never "text".
const char* RDbText::TypeName(u8 code) {
  for (const TypeNameEntry& e : kTypeNames)
    if (e.code == code) return e.name;
  return nullptr;
}

// Falls back to a number from 0 to 255, so "0x22" gives 34 and unnamed codes can be written by
// number.
bool RDbText::TypeFromName(const char* name, u8& code) {
  if (!name || !*name) return false;
  for (const TypeNameEntry& e : kTypeNames) {
    if (std::strcmp(e.name, name) == 0) {
      code = e.code;
      return true;
    }
  }
  s64 v;
  if (!ParseInt(name, 0, 255, v)) return false;
  code = static_cast<u8>(v);
  return true;
}

// The message and prefix are cut to their buffers. A line of 0 or less leaves the line number out,
// which suits file-level errors.
void RDbText::Error(const char* file, int line, const char* format, ...) {
  char msg[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(msg, sizeof msg, format, args);
  va_end(args);
  char head[300];
  if (line > 0)
    std::snprintf(head, sizeof head, "%s:%d: ", file, line);
  else
    std::snprintf(head, sizeof head, "%s: ", file);
  errors_.push_back(std::string(head) + msg);
}

bool RDbText::ParseValue(u8 type, bool raw, const std::string& text, std::vector<u8>& out,
                         std::string& why) {
  out.clear();
  // In raw form, blanks are ignored and every pair of hex digits is one byte.
  if (raw) {
    std::string digits;
    for (char c : text)
      if (c != ' ' && c != '\t') digits += c;
    if (digits.size() % 2 != 0) {
      why = "odd number of hex digits";
      return false;
    }
    for (size_t i = 0; i < digits.size(); i += 2) {
      int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
      if (hi < 0 || lo < 0) {
        why = "not a hex byte string";
        return false;
      }
      AppendLE8(out, static_cast<u32>(hi * 16 + lo));
    }
    // What the loader refuses is refused here (texts, name images, links).
    if (const char* refused = RDb::CheckValue(type, out.data(), static_cast<u32>(out.size()))) {
      why = refused;
      return false;
    }
    return true;
  }
  ValueKind kind = KindOf(type);
  // Quotes are stripped only when both ends have one. A zero terminator is always appended.
  if (kind == KIND_TEXT) {
    std::string t = text;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    out.assign(t.begin(), t.end());
    out.push_back(0);
    return true;
  }
  if (kind == KIND_NAME) {
    std::string t = text;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return PutHashImage(out, t, why);
  }
  std::vector<std::string> items = SplitList(text);
  s64 v = 0;
  f32 f = 0;
  switch (kind) {
    case KIND_FLOAT:
      if (items.size() != 1 || !ParseFloat(items[0], f)) break;
      PutF32(out, f);
      return true;
    case KIND_U8:
      if (items.size() != 1 || !ParseInt(items[0], 0, 255, v)) break;
      AppendLE8(out, static_cast<u32>(v));
      return true;
    case KIND_S8:
      if (items.size() != 1 || !ParseInt(items[0], -128, 127, v)) break;
      AppendLE8(out, static_cast<u32>(v));
      return true;
    case KIND_BYTE:
      // Accepts -128..255 and keeps the low byte, so -1 and 255 both store 0xFF.
      if (items.size() != 1 || !ParseInt(items[0], -128, 255, v)) break;
      AppendLE8(out, static_cast<u32>(v));
      return true;
    case KIND_BOOL:
      if (items.size() != 1) break;
      if (items[0] == "true") v = 1;
      else if (items[0] == "false") v = 0;
      else if (!ParseInt(items[0], 0, 255, v)) break;
      AppendLE8(out, static_cast<u32>(v));
      return true;
    case KIND_U16:
      if (items.size() != 1 || !ParseInt(items[0], 0, 65535, v)) break;
      AppendLE16(out, static_cast<u32>(v));
      return true;
    case KIND_S32:
      // The range reaches UINT32_MAX, so 0xFFFFFFFF stores the same bits as -1.
      if (items.size() != 1 || !ParseInt(items[0], INT32_MIN, UINT32_MAX, v)) break;
      AppendLE32(out, static_cast<u32>(v));
      return true;
    case KIND_COLOR:
      // Either one 32-bit number or four parts, with part i in bits 8i..8i+7; "1 2 3 4" gives
      // 0x04030201.
      if (items.size() == 1) {
        if (!ParseInt(items[0], 0, UINT32_MAX, v)) break;
        AppendLE32(out, static_cast<u32>(v));
        return true;
      }
      if (items.size() == 4) {
        u32 word = 0;
        for (int i = 0; i < 4; ++i) {
          if (!ParseInt(items[i], 0, 255, v)) {
            why = "colour parts are 0..255";
            return false;
          }
          word |= static_cast<u32>(v) << (8 * i);
        }
        AppendLE32(out, word);
        return true;
      }
      break;
    case KIND_LINK:
      // A link is a 36-byte name image plus a u16 row: 38 bytes.
      if (items.size() != 2 || !ParseInt(items[1], 0, 65535, v)) {
        why = "a link is a table name and a row id 0..65535";
        return false;
      }
      if (!PutHashImage(out, items[0], why)) return false;
      AppendLE16(out, static_cast<u32>(v));
      return true;
    case KIND_VEC3:
      // vec3 needs exactly three items, then shares the float loop. KIND_FLOATS takes any count,
      // including none.
      if (items.size() != 3) break;
      [[fallthrough]];
    case KIND_FLOATS:
      for (const std::string& s : items) {
        if (!ParseFloat(s, f)) {
          why = "not a float: '" + s + "'";
          return false;
        }
        PutF32(out, f);
      }
      return true;
    default:
      break;
  }
  if (why.empty()) why = "bad value '" + text + "'";
  return false;
}

bool RDbText::Parse(const char* text, size_t size, const char* fileName) {
  // errors_ and records_ build up over calls, so the result reflects only this call's errors.
  // Records repeated across parsed files are still caught.
  size_t errorsBefore = errors_.size();
  const char* file = fileName ? fileName : "<text>";
  RDbTextRecord* current = nullptr;
  bool currentBad = false;
  size_t pos = 0;
  int line = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && text[end] != '\n') ++end;
    std::string raw(text + pos, end - pos);
    // A final line without '\n' is still read, because the scan stops at size.
    pos = end + 1;
    ++line;
    if (raw.find('\0') != std::string::npos) {
      Error(file, line, "zero byte in the line");
      continue;
    }
    std::string s = Trim(raw);
    // Lines starting with ';' or '#' are comments.
    if (s.empty() || s[0] == ';' || s[0] == '#') continue;

    if (s[0] == '[') {
      if (s.back() != ']') {
        Error(file, line, "record line must end with ']'");
        // currentBad makes the keys that follow a bad record line be dropped without an "outside a
        // record" error for each.
        current = nullptr;
        currentBad = true;
        continue;
      }
      std::string name = Trim(s.substr(1, s.size() - 2));
      u32 hash = 0;
      if (name.empty() || !NameHash(name, hash)) {
        Error(file, line, "bad record name '%s'", name.c_str());
        current = nullptr;
        currentBad = true;
        continue;
      }
      const RDbTextRecord* same = nullptr;
      // Records are compared by hash, so two different names with the same hash are refused as
      // repeats; the error names the earlier one.
      for (const RDbTextRecord& r : records_)
        if (r.hash == hash) same = &r;
      if (same) {
        Error(file, line, "record '%s' repeats '%s' of line %d (same name hash 0x%08X)",
              name.c_str(), same->name.c_str(), same->line, hash);
        current = nullptr;
        currentBad = true;
        continue;
      }
      records_.emplace_back();
      // The pointer stays valid because records_ grows only on a record line, which always resets
      // current.
      current = &records_.back();
      current->name = name;
      current->hash = hash;
      current->line = line;
      currentBad = false;
      continue;
    }

    // "<type> <key> = <value>" or "<type> \"<key with blanks>\" = <value>".
    bool rawValue = false;
    std::string typeWord, keyName, value;
    bool quotedKey = false;
    {
      size_t typeEnd = 0;
      while (typeEnd < s.size() && s[typeEnd] != ' ' && s[typeEnd] != '\t' && s[typeEnd] != '=') ++typeEnd;
      typeWord = s.substr(0, typeEnd);
      size_t at = typeEnd;
      while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
      size_t eq = std::string::npos;
      if (at < s.size() && s[at] == '"') {
        size_t close = s.find('"', at + 1);
        if (close == std::string::npos) {
          Error(file, line, "key name without its closing quote");
          continue;
        }
        keyName = s.substr(at + 1, close - at - 1);
        quotedKey = true;
        size_t after = close + 1;
        while (after < s.size() && (s[after] == ' ' || s[after] == '\t')) ++after;
        if (after < s.size() && s[after] == '=') {
          eq = after;
        } else if (s.find('=', after) == std::string::npos) {
          Error(file, line, "expected '[record]' or '<type> <key> = <value>'");
          continue;
        } else {
          Error(file, line, "expected '<type> <key> = <value>'");
          continue;
        }
      } else {
        // An unquoted left side must be exactly two words; "float a b = 1" is refused.
        eq = s.find('=');
        if (eq == std::string::npos) {
          Error(file, line, "expected '[record]' or '<type> <key> = <value>'");
          continue;
        }
        std::string left = Trim(s.substr(0, eq));
        std::vector<std::string> words;
        std::string cur;
        for (char c : left) {
          if (c == ' ' || c == '\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
          } else {
            cur += c;
          }
        }
        if (!cur.empty()) words.push_back(cur);
        if (words.size() != 2) {
          Error(file, line, "expected '<type> <key> = <value>'");
          continue;
        }
        typeWord = words[0];
        keyName = words[1];
      }
      // The value is trimmed first, so StripComment sees a leading quote if there is one.
      value = StripComment(Trim(s.substr(eq + 1)));
    }
    const std::string typeWritten = typeWord;
    if (typeWord.compare(0, 4, "raw:") == 0) {
      rawValue = true;
      typeWord = typeWord.substr(4);
    }
    u8 type = 0;
    // Type and key errors are reported before the record check, so they still show up under a bad
    // record.
    if (!TypeFromName(typeWord.c_str(), type)) {
      Error(file, line, "unknown type '%s'", typeWritten.c_str());
      continue;
    }
    u32 hash = 0;
    // A quoted name is always the text itself, never a raw hash.
    if (quotedKey ? keyName.empty() : !NameHash(keyName, hash)) {
      Error(file, line, "bad key name '%s'", keyName.c_str());
      continue;
    }
    if (quotedKey) hash = Hash::Compute(keyName.c_str());
    if (!current) {
      if (!currentBad) Error(file, line, "key '%s' outside a record", keyName.c_str());
      continue;
    }
    const RDbTextKey* same = nullptr;
    // Keys are compared by hash within the current record only.
    for (const RDbTextKey& k : current->keys)
      if (k.hash == hash) same = &k;
    if (same) {
      Error(file, line, "key '%s' repeats '%s' of line %d (same name hash 0x%08X)",
            keyName.c_str(), same->name.c_str(), same->line, hash);
      continue;
    }
    RDbTextKey key;
    key.name = keyName;
    key.hash = hash;
    key.type = type;
    key.line = line;
    std::string why;
    if (!ParseValue(type, rawValue, value, key.value, why)) {
      Error(file, line, "key '%s' (type %u): %s", key.name.c_str(), type, why.c_str());
      continue;
    }
    // Values over 65535 bytes are refused at parse time.
    if (key.value.size() > 0xFFFF) {
      Error(file, line, "key '%s': value of %u bytes (65535 at most)", key.name.c_str(),
            static_cast<u32>(key.value.size()));
      continue;
    }
    current->keys.push_back(std::move(key));
  }
  return errors_.size() == errorsBefore;
}

bool RDbText::ParseFile(const char* path) {
  std::string text;
  // -1 is reported with errno's text; any other nonzero result is reported as a read error.
  const int rc = ReadHostFile(path, text);
  if (rc == -1) {
    Error(path, 0, "cannot open: %s", std::strerror(errno));
    return false;
  }
  if (rc != 0) {
    Error(path, 0, "read error");
    return false;
  }
  return Parse(text.data(), text.size(), path);
}

// Setting a revision also cancels OmitRevision, so the later call wins.
void RDbText::SetRevision(s32 revision, bool force) {
  revision_ = revision;
  forceRevision_ = force;
  omitRevision_ = false;
}

void RDbText::OmitRevision() { omitRevision_ = true; }

bool RDbText::Build(std::vector<u8>& out) {
  // Works on a copy, so records_ keeps only parsed names for lookups and Build can be repeated
  // with other revisions.
  std::vector<RDbTextRecord> recs = records_;
  if (!omitRevision_) {
    u32 infoHash = Hash::Compute(kFileInfo), revHash = Hash::Compute(kRevKey);
    RDbTextRecord* info = nullptr;
    for (RDbTextRecord& r : recs)
      if (r.hash == infoHash) info = &r;
    // A missing FILE_INFO record is added after all parsed records.
    if (!info) {
      recs.emplace_back();
      info = &recs.back();
      info->name = kFileInfo;
      info->hash = infoHash;
    }
    RDbTextKey* rev = nullptr;
    for (RDbTextKey& k : info->keys)
      if (k.hash == revHash) rev = &k;
    // A __rev key from the source is kept unless forced. When written, it is code 13 with four LE
    // bytes; revision 3 gives 03 00 00 00.
    if (!rev || forceRevision_) {
      if (!rev) {
        info->keys.emplace_back();
        rev = &info->keys.back();
        rev->name = kRevKey;
        rev->hash = revHash;
      }
      rev->type = kCodeRev;
      rev->value.clear();
      AppendLE32(rev->value, static_cast<u32>(revision_));
    }
  }
  RDbWriter writer;
  for (const RDbTextRecord& r : recs) {
    const size_t record = writer.AddRecord(r.hash);
    for (const RDbTextKey& k : r.keys)
      writer.AddKey(record, k.hash, k.type, k.value.data(), static_cast<u32>(k.value.size()));
  }
  std::string why;
  if (!writer.Build(out, &why)) {
    // Errors from the writer are reported under "<output>" with no line number.
    Error("<output>", 0, "%s", why.c_str());
    return false;
  }
  return true;
}

const char* RDbText::RecordName(u32 hash) const {
  for (const RDbTextRecord& r : records_)
    if (r.hash == hash) return r.name.c_str();
  return nullptr;
}

// Searches every record, so a key hash used in several records takes the first name found.
const char* RDbText::KeyName(u32 hash) const {
  for (const RDbTextRecord& r : records_)
    for (const RDbTextKey& k : r.keys)
      if (k.hash == hash) return k.name.c_str();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Listing

namespace {

void AppendName(std::string& out, const char* known, u32 hash) {
  char buf[16];
  if (known) {
    out += known;
  } else {
    std::snprintf(buf, sizeof buf, "#%08X", hash);
    out += buf;
  }
}

// A key name as the source reads it back: plain when it reads as the same
// hash unquoted, in double quotes when it holds blanks or other characters
// that end a plain name, as a raw hash when neither form can carry it.
void AppendKeyName(std::string& out, const char* known, u32 hash) {
  if (known && *known) {
    const std::string name = known;
    bool plain = true, quotable = true;
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (c == ' ' || c == '\t' || c == '=' || c == ';' || c == '"') plain = false;
      if (u < 0x20 || u == 0x7F || c == '"') quotable = false;
    }
    u32 asWritten = 0;
    // The plain form is used only when reading it back gives the same hash. A name such as
    // "#0000001F", which NameHash reads as a hash, falls to the quoted form or to a raw hash.
    if (plain && NameHash(name, asWritten) && asWritten == hash) {
      out += name;
      return;
    }
    if (quotable && Hash::Compute(known) == hash) {
      out += '"';
      out += name;
      out += '"';
      return;
    }
  }
  AppendName(out, nullptr, hash);
}

// False for a NaN other than the one "nan" reads back as (0x7FC00000): the
// caller lists that value raw.
bool AppendF32(std::string& out, const u8* p) {
  f32 f;
  std::memcpy(&f, p, 4);
  u32 bits;
  std::memcpy(&bits, p, 4);
  if (std::isnan(f) && bits != 0x7FC00000u) return false;
  char buf[32];
  // %.9g gives enough significant digits for any f32 to read back to the same value.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  out += buf;
  return true;
}

// A text the source syntax can carry: printable, no line break.
bool IsPlainText(const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] == 0x7F) return false;
  return true;
}

// A name image as the source writes it: text terminated inside its 32
// bytes, the stored hash that of the text, zeros after the text.
bool IsPlainImage(const u8* p, u32 size, u32 expected) {
  if (size != expected) return false;
  const u8* end = static_cast<const u8*>(std::memchr(p, 0, 32));
  if (!end) return false;
  size_t n = static_cast<size_t>(end - p);
  for (size_t i = n; i < 32; ++i)
    if (p[i]) return false;
  // Spaces, commas and ';' are refused because SplitList and StripComment would cut the name there
  // when it is read back.
  if (!IsPlainText(p, n) || std::memchr(p, ' ', n) || std::memchr(p, ',', n) || std::memchr(p, ';', n)) return false;
  u32 stored = static_cast<u32>(p[32]) | static_cast<u32>(p[33]) << 8 | static_cast<u32>(p[34]) << 16 |
               static_cast<u32>(p[35]) << 24;
  // The stored hash must match the text, since ParseValue recomputes it rather than reading it.
  return stored == Hash::Compute(reinterpret_cast<const char*>(p));
}

// Writes the value in the source syntax of its code; false when that syntax
// cannot carry it (the caller then writes it raw).
bool AppendValue(std::string& out, const RDb::KeyRef& k) {
  const u8* p = k.value;
  const u32 n = k.size;
  char buf[64];
  switch (KindOf(k.type)) {
    case KIND_FLOAT:
      return n == 4 && AppendF32(out, p);
    case KIND_U8:
    case KIND_BOOL:
      if (n != 1) return false;
      std::snprintf(buf, sizeof buf, "%u", p[0]);
      out += buf;
      return true;
    case KIND_S8:
    case KIND_BYTE:
      if (n != 1) return false;
      std::snprintf(buf, sizeof buf, "%d", static_cast<s8>(p[0]));
      out += buf;
      return true;
    case KIND_U16:
      if (n != 2) return false;
      std::snprintf(buf, sizeof buf, "%u", static_cast<u32>(p[0] | p[1] << 8));
      out += buf;
      return true;
    case KIND_S32:
    case KIND_COLOR: {
      if (n != 4) return false;
      u32 v = static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
              static_cast<u32>(p[3]) << 24;
      // Type 10 is listed in hex; other 4-byte integers are listed signed. Both read back through
      // ParseInt.
      if (k.type == 10)
        std::snprintf(buf, sizeof buf, "0x%08X", v);
      else
        std::snprintf(buf, sizeof buf, "%d", static_cast<s32>(v));
      out += buf;
      return true;
    }
    case KIND_TEXT: {
      const u8* end = n ? static_cast<const u8*>(std::memchr(p, 0, n)) : nullptr;
      // The text needs exactly one zero byte, at its end, and printable characters before it.
      if (!end || end != p + n - 1 || !IsPlainText(p, n - 1)) return false;
      std::string quoted = "\"";
      quoted.append(reinterpret_cast<const char*>(p), n - 1);
      quoted += '"';
      // A quote followed by a ';' inside the text would end it early.
      if (StripComment(quoted) != quoted) return false;
      out += quoted;
      return true;
    }
    case KIND_NAME:
      if (!IsPlainImage(p, n, kHashImageSize)) return false;
      out += reinterpret_cast<const char*>(p);
      return true;
    case KIND_LINK:
      if (!IsPlainImage(p, n, kHashImageSize + 2)) return false;
      // The row is read from the two bytes after the 36-byte image.
      std::snprintf(buf, sizeof buf, " %u", static_cast<u32>(p[36] | p[37] << 8));
      out += reinterpret_cast<const char*>(p);
      out += buf;
      return true;
    case KIND_VEC3:
    case KIND_FLOATS:
      // An empty list is refused and listed raw, because ParseValue reads an empty float list back
      // as zero bytes only under the raw form.
      if (n % 4 != 0 || (k.type == 26 && n != 12) || n == 0) return false;
      for (u32 i = 0; i < n; i += 4) {
        if (i) out += ' ';
        if (!AppendF32(out, p + i)) return false;
      }
      return true;
  }
  return false;
}

}  // namespace

void RDbText::Dump(const RDb& db, const RDbText* names, std::string& out) {
  char buf[64];
  const u32 infoHash = Hash::Compute(kFileInfo), revHash = Hash::Compute(kRevKey);
  // The revision's names are known without a source.
  auto recordName = [&](u32 h) -> const char* {
    // Names from the source come first; FILE_INFO and __rev are known even without one.
    const char* n = names ? names->RecordName(h) : nullptr;
    return n ? n : (h == infoHash ? kFileInfo : nullptr);
  };
  auto keyName = [&](u32 h) -> const char* {
    const char* n = names ? names->KeyName(h) : nullptr;
    return n ? n : (h == revHash ? kRevKey : nullptr);
  };
  for (s32 i = 0; i < db.GetRecordCount(); ++i) {
    const RDb::Record* r = db.GetRecordAt(i);
    // A blank line separates records.
    if (i) out += '\n';
    out += '[';
    AppendName(out, recordName(r->hash), r->hash);
    out += "]\n";
    for (s32 j = 0; j < r->KeyCount(); ++j) {
      const RDb::KeyRef k = r->KeyAt(j);
      const char* typeName = TypeName(k.type);
      std::string type = typeName ? typeName : std::to_string(k.type);
      std::string value;
      // The raw fallback writes "raw:" with the numeric code and lowercase hex, which Parse reads
      // back through TypeFromName and the raw path.
      if (!AppendValue(value, k)) {
        type = "raw:" + std::to_string(k.type);
        value.clear();
        for (u32 j = 0; j < k.size; ++j) {
          std::snprintf(buf, sizeof buf, "%02x", k.value[j]);
          value += buf;
        }
      }
      out += type;
      out += ' ';
      AppendKeyName(out, keyName(k.hash), k.hash);
      out += " = ";
      out += value;
      out += '\n';
    }
  }
}
