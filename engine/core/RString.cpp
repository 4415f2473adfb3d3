/*
 * RString is a growable text held in one malloc block; its size counts the terminator and any
 * spare bytes. Split and join helpers turn text into words and back. Growth goes through Realloc,
 * which adds 16 spare bytes once a block exists, or through Reserve, which keeps a block that is
 * already big enough. Methods that take a pointer first ask Contains whether it lies in their own
 * block, and move or re-base it before the block can move. A missing block or a null operand is
 * reported and then handled as the empty text.
 */
#include "engine/core/RString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Format.h"
#include "engine/core/StringUtil.h"

// A missing block or a null operand is reported with a condition naming the
// operation; the operation then goes on with the empty text or returns.
#define RSTRING_BLOCK_OR(tag, result)    \
  if (!buf) {                            \
    R_ASSERT(buf!=(0) && tag);           \
    return result;                       \
  }
#define RSTRING_OPERAND(str, tag)        \
  if (!str) {                            \
    R_ASSERT(str!=(0) && tag);           \
    str = "";                            \
  }

namespace {
// Largest n Realloc accepts: n + 16 bytes must fit a u32.
const u32 kMaxLength = 0xFFFFFF00u;
}  // namespace

// Null text gives an empty string. The block holds one byte beyond the terminator, and a failed
// malloc leaves no block with size 0.
RString::RString(const char* text) : buf(nullptr), size(0) {
  size_t len = text ? std::strlen(text) : 0;
  buf = static_cast<char*>(std::malloc(len + 2));
  if (!buf) {
    R_ASSERT(buf!=(0));
    return;
  }
  size = static_cast<u32>(len + 2);
  if (len) std::memcpy(buf, text, len);
  buf[len] = 0;
}

RString::RString(const RString& other) : RString(other.buf) {}

RString::RString(u32 n, bool zero) : buf(nullptr), size(0) { Init(n, zero); }

RString::~RString() {
  std::free(buf);
  buf = nullptr;
  size = 0;
}

// A length that is too long, or a failed malloc, keeps the old block and text. Otherwise the old
// text is dropped and only the terminator is set, or every byte with zero.
bool RString::Init(u32 n, bool zero) {
  if (n > kMaxLength) {
    R_ASSERT(n<=kMaxLength && "Init: too long");
    return false;
  }
  char* old = buf;
  buf = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (!buf) {
    R_ASSERT(buf!=(0));
    buf = old;
    return false;
  }
  std::free(old);
  size = n + 1;
  if (zero) MEMZERO(buf, size);
  else buf[0] = 0;
  return true;
}

bool RString::Realloc(u32 n) {
  if (n > kMaxLength) {
    R_ASSERT(n<=kMaxLength && "Realloc: too long");
    return false;
  }
  // The block size is n + 1 when there is no block yet, 1 for empty text, and otherwise n + 16, so
  // n = 10 on an existing block asks for 26 bytes. realloc keeps the old text, and the terminator
  // at n cuts a longer one.
  u32 bytes = size == 0 ? n + 1 : (n == 0 ? 1 : n + 16);
  char* old = buf;
  buf = static_cast<char*>(std::realloc(buf, bytes));
  if (!buf) {
    R_ASSERT(buf!=(0));
    buf = old;  // realloc keeps the old block when it fails
    return false;
  }
  size = bytes;
  buf[n] = 0;
  return true;
}

// n < size means n characters plus the terminator already fit, so there is no realloc and the
// block never shrinks.
bool RString::Reserve(u32 n) { return n < size || Realloc(n); }

void RString::MakeEmpty() {
  if (buf) buf[0] = 0;
}

bool RString::Contains(const char* p) const {
  uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(buf);
  return buf && a >= b && a < b + size;
}

void RString::AssignPart(const char* p, u32 n) {
  // A part inside the own block moves to the front before Realloc, which may move the block.
  if (Contains(p)) {
    std::memmove(buf, p, n);
    if (!Realloc(n)) buf[n] = 0;  // the part lay inside the block: n < size
    return;
  }
  if (Realloc(n)) MEMCOPY(buf, p, n);
}

RString& RString::operator=(const char* text) {
  if (!text) {
    Realloc(0);
    return *this;
  }
  if (text == buf) return *this;
  u32 len = static_cast<u32>(std::strlen(text));
  // Text inside the own block is shorter than the block, so Reserve keeps the block in place and
  // memmove handles the overlap.
  if (!Reserve(len)) return *this;
  std::memmove(buf, text, static_cast<size_t>(len) + 1);
  return *this;
}

RString& RString::operator=(const RString& other) {
  if (this != &other) *this = other.buf;
  return *this;
}

RString& RString::operator+=(const char* text) {
  if (!text) {
    R_ASSERT(text!=(0) && "+=: string is null");
    return *this;
  }
  bool inside = Contains(text);
  // The offset is kept because Reserve may move the block; a pointer into the own text is re-based
  // on the new block afterwards.
  size_t offset = inside ? static_cast<size_t>(text - buf) : 0;
  u32 own = Length();
  u32 len = static_cast<u32>(std::strlen(text));
  if (!Reserve(own + len)) return *this;
  if (inside) text = buf + offset;
  std::memmove(buf + own, text, static_cast<size_t>(len) + 1);
  return *this;
}

RString& RString::operator+=(const RString& other) {
  // An empty or missing own text becomes a copy of other; other without a block changes nothing.
  if (!buf || !buf[0]) return *this = other;
  if (!other.buf) return *this;
  return *this += other.buf;
}

RString& RString::operator+=(char c) {
  u32 len = Length();
  if (!Reserve(len + 1)) return *this;
  buf[len] = c;
  buf[len + 1] = 0;
  return *this;
}

RString RString::operator+(const char* text) const {
  RString result(*this);
  result += text;
  return result;
}

RString RString::operator+(const RString& other) const {
  RString result(*this);
  result += other;
  return result;
}

void RString::Copy(const char* src, int pos, int count) {
  if (!src || !src[0] || count < 1) {
    MakeEmpty();
    return;
  }
  if (pos < 0) {
    R_ASSERT_MSG(pos>=0, "Copy: position %d", pos);
    pos = 0;
  }
  // strnlen reads no further than end. A part running past the source is cut: "hello" with pos 3
  // and count 5 gives end 8, nSrc 5, count 2 and "lo"; pos 7 leaves count 0 and an empty string.
  long long end = static_cast<long long>(pos) + count;
  long long nSrc = static_cast<long long>(strnlen(src, static_cast<size_t>(end)));
  if (end > nSrc) {
    R_ASSERT_MSG(end<=nSrc, "Copy: %d characters from %d outside a source of %d", count, pos,
                 static_cast<int>(nSrc));
    count = pos < nSrc ? static_cast<int>(nSrc) - pos : 0;
    if (count < 1) {
      MakeEmpty();
      return;
    }
  }
  AssignPart(src + pos, static_cast<u32>(count));
}

void RString::CopyTillEnd(const char* src, int pos) {
  // Unlike Copy, a null source leaves the string unchanged instead of emptying it.
  if (!src) {
    R_ASSERT(src!=(0) && "CopyTillEnd: string is null");
    return;
  }
  if (pos < 0) {
    R_ASSERT_MSG(pos>=0, "CopyTillEnd: position %d", pos);
    pos = 0;
  }
  size_t len = std::strlen(src);
  if (len <= static_cast<size_t>(pos)) {
    MakeEmpty();
    return;
  }
  AssignPart(src + pos, static_cast<u32>(len - static_cast<size_t>(pos)));
}

void RString::RemoveFirst(u32 n) {
  RSTRING_BLOCK_OR("RemoveFirst: string is null", );
  u32 len = Length();
  u32 k = n < len ? n : len;
  // The move carries the terminator, and an n past the length empties the string. "abcdef" with n
  // = 2 keeps "cdef", and Realloc then trims the block to it.
  std::memmove(buf, buf + k, static_cast<size_t>(len - k) + 1);
  Realloc(len - k);
}

void RString::CopyUpper(const RString& other) {
  const char* src = other.buf;
  RSTRING_OPERAND(src, "CopyUpper: string is null");
  if (Realloc(static_cast<u32>(std::strlen(src)))) StrCopyUpper(buf, other.c_str());
}

void RString::CopyLower(const RString& other) {
  const char* src = other.buf;
  RSTRING_OPERAND(src, "CopyLower: string is null");
  if (Realloc(static_cast<u32>(std::strlen(src)))) StrCopyLower(buf, other.c_str());
}

void RString::ToUpper() {
  RSTRING_BLOCK_OR("ToUpper: string is null", );
  StrCopyUpper(buf, buf);
}

void RString::ToLower() {
  RSTRING_BLOCK_OR("ToLower: string is null", );
  StrCopyLower(buf, buf);
}

namespace {
// Most texts fit this: they are formatted once on the stack and copied.
// Longer ones are written a second time once their size is known.
enum { kFormatStackBytes = 256 };

// The measured size, terminator included, or -1 for a bad format. When it
// is at most kFormatStackBytes, stack holds the text.
int FormatOnStack(char (&stack)[kFormatStackBytes], const char* format, va_list args) {
  const int length = Vsnprintf(stack, sizeof stack, format, args);
  return length < 0 ? -1 : length + 1;
}

void WriteFormatted(char* dst, const char (&stack)[kFormatStackBytes], int size, const char* format, va_list args) {
  if (size <= kFormatStackBytes) std::memcpy(dst, stack, static_cast<size_t>(size));
  else Vsprintf(dst, format, args);
}
}  // namespace

bool RString::PrintfV(const char* format, va_list args) {
  char stack[kFormatStackBytes];
  int size = FormatOnStack(stack, format, args);  // the measured size, terminator included
  if (size < 0) {
    R_ASSERT_MSG(size>=0, "error during Vsprintf_GetSize()");
    return false;
  }
  // The block grows only when the measured size exceeds it; on an existing block, a 300-byte
  // result gets 316 bytes from Realloc.
  if (static_cast<u32>(size) > this->size && !Realloc(static_cast<u32>(size))) return false;
  WriteFormatted(buf, stack, size, format, args);
  // The text is size - 1 characters long: no need to measure it again.
  const u32 length = static_cast<u32>(size) - 1;
  if (length >= Size()) {
    R_ASSERT_MSG(Length()<Size(), "buffer string overrun: %d/%d", static_cast<int>(length + 1),
                 static_cast<int>(Size()));
  }
  return true;
}

bool RString::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = PrintfV(format, args);
  va_end(args);
  return ok;
}

bool RString::AppendPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char stack[kFormatStackBytes];
  int size = FormatOnStack(stack, format, args);
  bool ok = false;
  if (size < 0) {
    R_ASSERT_MSG(size>=0, "error during Vsprintf_GetSize()");
  } else {
    u32 len = Length();
    // This makes room for the current text plus the measured size; the new text starts over the
    // old terminator.
    if (Realloc(len + static_cast<u32>(size))) {
      WriteFormatted(buf + len, stack, size, format, args);
      ok = true;
    }
  }
  va_end(args);
  return ok;
}

u32 RString::Length() const { return buf ? static_cast<u32>(std::strlen(buf)) : 0; }

bool RString::operator==(const char* str) const {
  RSTRING_OPERAND(str, "==: string is null");
  // No block counts as the empty text, equal only to an empty operand; likewise, no block sorts
  // before any non-empty text and is never greater.
  RSTRING_BLOCK_OR("==: string is null", !str[0]);
  return std::strcmp(buf, str) == 0;
}

bool RString::operator==(const RString& other) const {
  const char* str = other.buf;
  RSTRING_OPERAND(str, "==: string is null");
  return *this == str;
}

bool RString::operator!=(const char* str) const {
  RSTRING_OPERAND(str, "!=: string is null");
  RSTRING_BLOCK_OR("!=: string is null", str[0] != 0);
  return std::strcmp(buf, str) != 0;
}

bool RString::operator!=(const RString& other) const {
  const char* str = other.buf;
  RSTRING_OPERAND(str, "!=: string is null");
  return *this != str;
}

bool RString::operator<(const RString& other) const {
  const char* str = other.buf;
  RSTRING_OPERAND(str, "<: string is null");
  RSTRING_BLOCK_OR("<: string is null", str[0] != 0);
  return std::strcmp(buf, str) < 0;  // strcmp compares unsigned bytes
}

bool RString::operator>(const RString& other) const {
  const char* str = other.buf;
  RSTRING_OPERAND(str, ">: string is null");
  RSTRING_BLOCK_OR(">: string is null", false);
  return std::strcmp(buf, str) > 0;
}

int RString::CompareNoCase(const RString& other) const {
  const char* str = other.buf;
  RSTRING_OPERAND(str, "CompareNoCase: string is null");
  RSTRING_BLOCK_OR("CompareNoCase: string is null", StrCmpNoCase("", str));
  return StrCmpNoCase(buf, str);
}

int RString::First(char c) const {
  RSTRING_BLOCK_OR("First: string is null", -1);
  return StrFindChar(buf, c);
}

int RString::Last(char c) const {
  RSTRING_BLOCK_OR("Last: string is null", -1);
  return StrFindLastChar(buf, c);
}

int RString::Last(const char* str) const {
  RSTRING_BLOCK_OR("Last: string is null", -1);
  RSTRING_OPERAND(str, "Last: string is null");
  long long lstr = static_cast<long long>(std::strlen(str));
  long long lbuf = Length();
  R_ASSERT(lstr<lbuf);
  // The search starts at the last position where str fits and walks back, so "abcabc" with "bc"
  // gives 4. An empty str gives the length; a str longer than the text never enters the loop and
  // gives -1.
  for (long long i = lbuf - lstr; i >= 0; --i)
    if (std::memcmp(buf + i, str, static_cast<size_t>(lstr)) == 0) return static_cast<int>(i);
  return -1;
}

int RString::Last(const RString& other) const {
  const char* str = other.buf;
  RSTRING_OPERAND(str, "Last: string is null");
  return Last(str);
}

int RString::Find(const char* str, int caseSensitive) const {
  RSTRING_BLOCK_OR("Find: string is null", -1);
  RSTRING_OPERAND(str, "Find: string is null");
  size_t lstr = std::strlen(str), lbuf = Length();
  // An empty str matches at 0 on both paths.
  if (lstr > lbuf) return -1;
  if (caseSensitive) {
    const char* at = std::strstr(buf, str);
    return at ? static_cast<int>(at - buf) : -1;
  }
  // The case-blind path tries every start, folding both sides with FoldDown; the first match wins.
  for (size_t i = 0; i + lstr <= lbuf; ++i) {
    size_t k = 0;
    while (k < lstr && FoldDown(buf[i + k]) == FoldDown(str[k])) ++k;
    if (k == lstr) return static_cast<int>(i);
  }
  return -1;
}

bool RString::Match(const char* pattern) const {
  RSTRING_BLOCK_OR("Match: string is null", false);
  RSTRING_OPERAND(pattern, "Match: string is null");
  const char* s = buf;
  const char* p = pattern;
  // Before the first '*', the pattern matches literally, with '?' taking any one character.
  while (*s && *p != '*') {
    if (*p != *s && *p != '?') return false;
    ++p;
    ++s;
  }
  const char* starPattern = nullptr;
  const char* starText = nullptr;
  // After a '*', the rest is tried at the current character first, so '*' may match nothing. On a
  // mismatch, matching restarts from the last '*' one text character further on: for "abcd"
  // against "a*d", the star takes "bc".
  while (*s) {
    if (*p == '*') {
      if (!*++p) return true;
      starPattern = p;
      starText = s + 1;
    } else if (*p && (*p == *s || *p == '?')) {
      ++p;
      ++s;
    } else {
      if (!starPattern) return false;
      p = starPattern;
      s = starText++;
    }
  }
  while (*p == '*') ++p;
  // Trailing stars match the empty rest, so "ab" matches "ab**".
  return !*p;
}

int RString::FindFirstNotOf(const char* set) const {
  RSTRING_BLOCK_OR("FindFirstNotOf: string is null", -1);
  RSTRING_OPERAND(set, "FindFirstNotOf: string is null");
  // The terminator ends the loop, so strchr never sees a zero byte. The result is -1 when every
  // character is in set or the text is empty.
  for (int i = 0; buf[i]; ++i)
    if (!std::strchr(set, buf[i])) return i;
  return -1;
}

int RString::FindLastNotOf(const char* set) const {
  RSTRING_BLOCK_OR("FindLastNotOf: string is null", -1);
  RSTRING_OPERAND(set, "FindLastNotOf: string is null");
  for (int i = static_cast<int>(Length()) - 1; i >= 0; --i)
    if (!std::strchr(set, buf[i])) return i;
  return -1;
}

int StringToArgv(const char* text, char*** argv) {
  *argv = nullptr;
  if (!text) return 0;
  // bound is one plus the count of spaces followed by a non-space, never fewer than the words; the
  // extra slot holds the null end. "  ls  -l x" gives bound 4 for 3 words.
  size_t bound = 1;
  for (const char* p = text; *p; ++p)
    if (*p == ' ' && p[1] != ' ') ++bound;
  char** words = new char*[bound + 1];
  int count = 0;
  const char* p = text;
  // Only ' ' separates words; tabs stay inside them.
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    size_t len = static_cast<size_t>(p - start);
    char* word = new char[len + 1];
    std::memcpy(word, start, len);
    word[len] = 0;
    words[count++] = word;
  }
  // With no words, nothing is kept and argv stays null. Otherwise the caller frees the array with
  // FreeArgv.
  if (!count) {
    delete[] words;
    return 0;
  }
  words[count] = nullptr;
  *argv = words;
  return count;
}

void FreeArgv(char** argv) {
  if (!argv) return;
  // Stops at the null entry that StringToArgv places after the last word.
  for (char** p = argv; *p; ++p) delete[] *p;
  delete[] argv;
}

int ArgvToString(char** argv, char** text) {
  *text = nullptr;
  if (!argv || !argv[0]) return 0;
  int count = 0;
  size_t total = 0;
  // Each word gets one byte for its following space, and the last of these becomes the terminator:
  // {"ls", "-l"} needs 6 bytes and gives "ls -l". The caller delete[]s the text.
  for (; argv[count]; ++count) total += std::strlen(argv[count]) + 1;
  char* out = new char[total];
  char* d = out;
  for (int i = 0; i < count; ++i) {
    size_t len = std::strlen(argv[i]);
    std::memcpy(d, argv[i], len);
    d += len;
    *d++ = ' ';
  }
  d[-1] = 0;
  *text = out;
  return count;
}
