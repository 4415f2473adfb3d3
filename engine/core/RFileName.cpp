/*
 * Takes path strings apart and rebuilds them in fixed-size RFileName buffers, treating '/' and '\'
 * alike and taking the extension from the last '.' of the whole text. The getters write one part
 * of a source string into this object or into caller-supplied Path outputs. Each result is built
 * in a temporary first, so the source may be this object's own text. The prefix and suffix helpers
 * all split at one separator held in a function-local static, so SetSeparator changes how every
 * RFileName in the process reads numbered names.
 */
#include "engine/core/RFileName.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/RFile.h"
#include "engine/core/StringUtil.h"

namespace {

// The character that splits a name from its number.
struct FileNameState {
  char separator = '_';
};

// A function-local static is created on first use, so the separator is ready even when called
// during static initialisation.
FileNameState& FileNames() {
  static FileNameState s;
  return s;
}

inline bool IsSlash(char c) { return c == '/' || c == '\\'; }

// Returns -1 when there is no slash, so callers add 1 to get the start of the file part, which is
// 0 in that case.
int LastSlashOf(const char* s) {
  int at = -1;
  for (int i = 0; s[i]; ++i)
    if (IsSlash(s[i])) at = i;
  return at;
}

int FirstSlashOf(const char* s) {
  for (int i = 0; s[i]; ++i)
    if (IsSlash(s[i])) return i;
  return -1;
}

int LastDotOf(const char* s) { return StrFindLastChar(s, '.'); }

// Copies count characters of source from pos into out (empty for count < 1).
void Part(RFileName::Path& out, const char* source, int pos, int count) {
  if (count < 1) {
    out = "";
    return;
  }
  out.Copy(source, pos, count);
}

}  // namespace

// Passing 0 restores '_' rather than storing a terminator as the separator.
void RFileName::SetSeparator(char c) { FileNames().separator = c ? c : '_'; }
char RFileName::GetSeparator() { return FileNames().separator; }

void RFileName::GetPath(const char* source) {
  Path tmp;
  // The directory part keeps its trailing slash: "dir/sub/f.txt" gives "dir/sub/", and a name with
  // no slash gives a count of 0 and so an empty result.
  if (source) Part(tmp, source, 0, LastSlashOf(source) + 1);
  *this = tmp.c_str();
}

void RFileName::GetFileName(const char* source) {
  Path tmp;
  if (source) tmp.CopyTillEnd(source, LastSlashOf(source) + 1);
  *this = tmp.c_str();
}

void RFileName::GetName(const char* source) {
  Path tmp;
  if (source) {
    int start = LastSlashOf(source) + 1;
    // The dot is the last one in the whole text: "dir/f.tar.gz" gives "f.tar".
    int dot = LastDotOf(source);
    if (dot < 0)
      tmp.CopyTillEnd(source, start);
    else
      Part(tmp, source, start, dot - start);
  }
  *this = tmp.c_str();
}

void RFileName::GetFileExt(const char* source) {
  if (!source) {
    R_ASSERT(source != (0) && "RFileName::GetFileExt: string is null");
    Clear();
    return;
  }
  Path tmp;
  int dot = LastDotOf(source);
  // The extension excludes the dot; with no dot the result is empty.
  if (dot >= 0) tmp.CopyTillEnd(source, dot + 1);
  *this = tmp.c_str();
}

namespace {
void Split(const char* source, RFileName::Path& path, RFileName::Path& name,
           RFileName::Path& ext, bool keepExt) {
  path = "";
  name = "";
  ext = "";
  if (!source) return;
  int dot = LastDotOf(source);
  if (dot < 0) {
    path = source;
    return;
  }
  int slash = LastSlashOf(source);
  // Unlike GetPath, path stops before the slash: "dir/f.txt" gives path "dir", name "f" (or
  // "f.txt" with keepExt) and ext "txt". With no slash, slash is -1, so path is empty and name
  // starts at 0.
  Part(path, source, 0, slash);
  ext.CopyTillEnd(source, dot + 1);
  if (keepExt)
    name.CopyTillEnd(source, slash + 1);
  else
    Part(name, source, slash + 1, dot - slash - 1);
}
}  // namespace

void RFileName::SplitPath(const char* source, Path& path, Path& name, Path& ext) {
  Split(source, path, name, ext, false);
}

void RFileName::SplitPathExt(const char* source, Path& path, Path& fileName, Path& ext) {
  Split(source, path, fileName, ext, true);
}

void RFileName::GetPrefix(Path& out, bool keepSeparator) const {
  // Only the file part is searched. With separator '_', "maps/level_03" gives "level", or "level_"
  // with keepSeparator; a name with no separator gives an empty prefix.
  const char* file = c_str() + LastSlashOf(c_str()) + 1;
  int at = StrFindChar(file, FileNames().separator);
  if (at < 0)
    out = "";
  else
    Part(out, file, 0, keepSeparator ? at + 1 : at);
}

void RFileName::GetSuffix(Path& out, bool keepSeparator) const {
  const char* file = c_str() + LastSlashOf(c_str()) + 1;
  // Splits at the last separator: "a_b_07" gives "07", or "_07" with keepSeparator.
  int at = StrFindLastChar(file, FileNames().separator);
  if (at < 0)
    out = "";
  else
    out.CopyTillEnd(file, keepSeparator ? at : at + 1);
}

void RFileName::AddSlash() {
  int n = Length();
  if (n == 0 || IsSlash(c_str()[n - 1])) return;
  *this += '/';
}

void RFileName::SetExt(const char* ext) {
  int dot = LastDotOf(c_str());
  // Truncate removes the dot too, so ext must carry its own dot: "a.jpg" with ".png" becomes
  // "a.png". A null ext only strips the extension.
  if (dot >= 0) Truncate(dot);
  if (ext) *this += ext;
}

void RFileName::SetPath(const char* dir) {
  if (!dir) return;
  int slash = LastSlashOf(c_str());
  int dirLen = int(std::strlen(dir));
  bool dirEnds = dirLen > 0 && IsSlash(dir[dirLen - 1]);
  Path next = dir;
  // If dir ends in a slash, the old slash is skipped. Either way, "old/f.txt" with "new" or "new/"
  // becomes "new/f.txt".
  if (slash >= 0)
    next += c_str() + (dirEnds ? slash + 1 : slash);
  else {
    if (!dirEnds) next += '/';
    next += c_str();
  }
  *this = next.c_str();
}

void RFileName::SetPrefix(const char* prefix, bool noSeparator) {
  int at = StrFindChar(c_str(), FileNames().separator);
  Path next = prefix ? prefix : "";
  if (!noSeparator) next += FileNames().separator;
  // Everything up to and including the first separator is replaced: "lvl_03" with "map" becomes
  // "map_03". Without a separator, the prefix is put before the whole text.
  next += c_str() + (at >= 0 ? at + 1 : 0);
  *this = next.c_str();
}

void RFileName::RemoveSuffix() {
  int at = StrFindLastChar(c_str(), FileNames().separator);
  if (at >= 0) Truncate(at);
}

void RFileName::RemovePrefix() {
  int at = StrFindChar(c_str(), FileNames().separator);
  if (at >= 0) RemoveLeft(at + 1);
}

void RFileName::RemovePrefixAndSuffix() {
  // The order matters: with one separator, "a_b" loses "a_" and then has no suffix left, so the
  // result is "b".
  RemovePrefix();
  RemoveSuffix();
}

void RFileName::ReplaceSuffix(const char* text) {
  RemoveSuffix();
  if (text) *this += text;
}

void RFileName::RemoveLeft(int n) {
  int len = Length();
  if (n <= 0) return;
  if (n >= len) {
    Clear();
    return;
  }
  // The length len - n + 1 also moves the terminator.
  std::memmove(Data(), c_str() + n, size_t(len - n + 1));
}

void RFileName::ReplaceChar(char from, char to) {
  for (char* p = Data(); *p; ++p)
    if (*p == from) *p = to;
}

bool RFileName::IsInvalidChar(char c) {
  // Only ASCII digits and letters, plus '_' and '+', are accepted; every other byte counts as
  // invalid.
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
  return c != '_' && c != '+';
}

void RFileName::MakeValid(char* text) {
  if (!text) return;
  for (; *text; ++text)
    if (IsInvalidChar(*text)) *text = '_';
}

int RFileName::FindLastSlash() const { return LastSlashOf(c_str()); }
int RFileName::FindFirstSlash() const { return FirstSlashOf(c_str()); }
int RFileName::FindChar(char c) const { return StrFindChar(c_str(), c); }
int RFileName::FindLastChar(char c) const { return StrFindLastChar(c_str(), c); }
bool RFileName::IsNumber() const { return IsAllDigits(c_str()); }

RFileName::Path& RFileName::Printf(Path& out, const char* format, ...) {
  // out is cleared first, so the formatted text replaces the old contents rather than being added
  // to them.
  out = "";
  va_list args;
  va_start(args, format);
  out.PrintfV(format, args);
  va_end(args);
  return out;
}

RFileName::Path& RFileName::SetNumber(Path& out, const char* name, int maxLength, int number) {
  RFileName text(name);
  Path suffix;
  text.GetSuffix(suffix, false);
  // The suffix is dropped only if it is all digits, and maxLength - 3 leaves room for the
  // separator plus two digits. Example: "shot_03" with maxLength 8 and number 7 drops "_03", keeps
  // "shot" and becomes "shot_07".
  if (!suffix.IsEmpty() && IsAllDigits(suffix)) text.RemoveSuffix();
  if (maxLength >= 3 && text.Length() > maxLength - 3) text.Truncate(maxLength - 3);
  text.Appendf("%c%02d", FileNames().separator, number);
  out = text.c_str();
  return out;
}

RFileName::Path RFileName::StripPrefix(const char* name) {
  // These helpers work on a copy, so name is left unchanged.
  RFileName n(name);
  n.RemovePrefix();
  return Path(n.c_str());
}

RFileName::Path RFileName::StripSuffix(const char* name) {
  RFileName n(name);
  n.RemoveSuffix();
  return Path(n.c_str());
}

RFileName::Path RFileName::StripPrefixAndSuffix(const char* name) {
  RFileName n(name);
  n.RemovePrefixAndSuffix();
  return Path(n.c_str());
}

RFileName::Path& RFileName::GetFullFilename(Path& out, const char* name, bool noRoot) {
  char resolved[260];
  RFile::Resolve(resolved, name, noRoot);
  out = resolved;
  return out;
}
