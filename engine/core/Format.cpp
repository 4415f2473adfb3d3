/*
 * Formats printf-style text with a small conversion set (%d %u %x %X %o %c %s %f %g %F %%), an
 * optional '0' or '@' pad, a width, and '.' plus one digit. FormatCore is the single parser,
 * instantiated with a counting, unbounded or bounded sink and with an argument source that reads a
 * va_list or only records argument kinds. The public functions pair these to write, measure,
 * truncate or list argument kinds. An unknown conversion or a '.' without a digit makes them fail.
 */
#include "engine/core/Format.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/StringUtil.h"

namespace {

// ---------------------------------------------------------------------------
// Output sinks: the measuring pass and the writing passes share one parser.

struct CountSink {
  size_t count = 0;
  void Put(char) { ++count; }
  void Fill(char, int n) { count += static_cast<size_t>(n); }
  void Write(const char*, size_t n) { count += n; }
};

struct WriteSink {
  char* p;
  void Put(char c) { *p++ = c; }
  void Fill(char c, int n) {
    std::memset(p, c, static_cast<size_t>(n));
    p += n;
  }
  void Write(const char* s, size_t n) {
    std::memcpy(p, s, n);
    p += n;
  }
};

// Writes up to room characters and keeps counting beyond them, so count is the full length of the
// untruncated output.
struct BoundedSink {
  char* p;
  size_t room;  // characters that still fit before the terminator
  size_t count = 0;
  void Put(char c) {
    if (room) {
      *p++ = c;
      --room;
    }
    ++count;
  }
  void Fill(char c, int n) {
    size_t k = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
    if (k) {
      std::memset(p, c, k);
      p += k;
      room -= k;
    }
    count += static_cast<size_t>(n);
  }
  void Write(const char* s, size_t n) {
    size_t k = n < room ? n : room;
    if (k) {
      std::memcpy(p, s, k);
      p += k;
      room -= k;
    }
    count += n;
  }
};

// ---------------------------------------------------------------------------
// Argument sources.

struct VaArgs {
  va_list ap;
  // Arguments are read from a copy, so the va_list passed in is not advanced by this pass.
  explicit VaArgs(va_list src) { va_copy(ap, src); }
  ~VaArgs() { va_end(ap); }
  VaArgs(const VaArgs&) = delete;
  VaArgs& operator=(const VaArgs&) = delete;
  int Int() { return va_arg(ap, int); }
  unsigned UInt() { return va_arg(ap, unsigned); }
  double Double() { return va_arg(ap, double); }
  const char* Text() { return va_arg(ap, const char*); }
};

// Reads no arguments; notes one kind letter per conversion (i, u, f, s), storing at most max of
// them but counting all.
struct KindRecorder {
  char* kinds;
  int max;
  int count = 0;
  void Note(char k) {
    if (count < max) kinds[count] = k;
    ++count;
  }
  int Int() { Note('i'); return 0; }
  unsigned UInt() { Note('u'); return 0; }
  double Double() { Note('f'); return 0.0; }
  const char* Text() { Note('s'); return ""; }
};

// Indexed by the single digit after '.', so the index is always 0 to 9.
const double kScale[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                           1000000000};

// Digits of value in the base, written backward so that they end at end;
// returns where they start. Each base divides by a constant (shifts for 16
// and 8, a multiplication for 10), two decimal digits at a time.
inline char* DigitsBackward(char* end, u32 value, int base) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = end;
  if (base == 10) {
    while (value >= 100) {
      // Example: 1234 writes pair 34 from index 68 and leaves 12, which the two-digit branch
      // writes, giving "1234".
      const u32 pair = (value % 100) * 2;
      value /= 100;
      p -= 2;
      p[0] = kPairs[pair];
      p[1] = kPairs[pair + 1];
    }
    if (value >= 10) {
      p -= 2;
      p[0] = kPairs[value * 2];
      p[1] = kPairs[value * 2 + 1];
    } else {
      *--p = static_cast<char>('0' + value);
    }
  } else if (base == 16) {
    do {
      *--p = "0123456789ABCDEF"[value & 15];
      value >>= 4;
    } while (value);
  } else {
    do {
      *--p = static_cast<char>('0' + (value & 7));
      value >>= 3;
    } while (value);
  }
  return p;
}

// Pad characters up to width digits, '-' for a negative number, the digits.
template <class Sink>
inline void EmitNumber(Sink& out, u32 value, int base, int width, char pad, bool negative) {
  char digits[16];
  char* end = digits + sizeof digits;
  const char* first = DigitsBackward(end, value, base);
  const int digitCount = static_cast<int>(end - first);
  // Width counts digits only and padding comes before the sign: %05d of -42 gives "000-42".
  if (width > digitCount) out.Fill(pad, width - digitCount);
  if (negative) out.Put('-');
  out.Write(first, static_cast<size_t>(digitCount));
}

// Writes a rounded magnitude s as integer part (padded, with '-' when
// negative), '.', and the fraction taken from s rounded to single precision.
// Integer parts saturate at 4294967295 (fraction 0); a NaN counts as 0.
template <class Sink>
inline void EmitFixed(Sink& out, double s, bool negative, int width, char pad, double scale,
                      int fracDigits) {
  u32 ip = 0;
  double frac = 0.0;
  if (s >= 4294967296.0) {
    ip = 0xFFFFFFFFu;
  } else if (s >= 0.0) {
    ip = static_cast<u32>(s);
    double single = static_cast<double>(static_cast<float>(s));
    frac = std::floor((single - static_cast<double>(ip)) * scale);
    if (frac < 0.0) frac = 0.0;
    if (frac >= scale) {  // the single-precision sum reached the next integer
      frac = 0.0;
      if (ip != 0xFFFFFFFFu) ++ip;
    }
  }
  EmitNumber(out, ip, 10, width, pad, negative);
  out.Put('.');
  // With .0 the scale is 1, so the fraction is always 0 and one '0' is printed: %.0f of 2.7 gives
  // "3.0".
  EmitNumber(out, static_cast<u32>(frac), 10, fracDigits > 0 ? fracDigits : 1, '0', false);
}

template <class Sink, class Args>
int FormatCore(Sink& out, const char* fmt, Args& args) {
  // Fraction digits and scale persist across the conversions of one call: a '.' setting applies to
  // later %f too, and %g resets them to 3.
  int fracDigits = 4;
  double scale = 10000.0;
  for (;;) {
    const char* literal = fmt;
    fmt = strchrnul(fmt, '%');
    if (fmt != literal) out.Write(literal, static_cast<size_t>(fmt - literal));
    if (!*fmt) return 0;
    ++fmt;

    char pad = ' ';
    // A leading '0' or '@' is the pad character, not part of the width; %s ignores it and pads
    // with spaces.
    if (*fmt == '0' || *fmt == '@') pad = *fmt++;
    int width = 0;
    while (*fmt >= '0' && *fmt <= '9') {
      width = width * 10 + (*fmt++ - '0');
      if (width > kFormatMaxWidth) width = kFormatMaxWidth;
    }
    if (*fmt == '.') {
      ++fmt;
      if (*fmt < '0' || *fmt > '9') return -1;
      fracDigits = *fmt++ - '0';
      scale = kScale[fracDigits];
    }

    switch (*fmt++) {
      case '%':
        out.Put('%');
        break;
      case 'd': {
        int v = args.Int();
        // Negated in unsigned arithmetic so INT_MIN gives 2147483648 without overflow.
        u32 magnitude = v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
        EmitNumber(out, magnitude, 10, width, pad, v < 0);
        break;
      }
      case 'u':
        EmitNumber(out, args.UInt(), 10, width, pad, false);
        break;
      // Both give uppercase hex digits.
      case 'x':
      case 'X':
        EmitNumber(out, args.UInt(), 16, width, pad, false);
        break;
      case 'o':
        EmitNumber(out, args.UInt(), 8, width, pad, false);
        break;
      case 'c':
        out.Put(static_cast<char>(args.Int() & 0xFF));
        break;
      case 's': {
        const char* s = args.Text();
        if (!s) s = "(null)";
        size_t n = std::strlen(s);
        if (static_cast<size_t>(width) > n) out.Fill(' ', width - static_cast<int>(n));
        out.Write(s, n);
        break;
      }
      case 'f': {
        double v = args.Double();
        // Half a unit of the last digit is added before truncation: with 4 digits 1.23456 becomes
        // 1.23461 and prints "1.2346".
        double r = 0.5 / scale;
        bool negative = v < 0.0;
        EmitFixed(out, negative ? r - v : v + r, negative, width, pad, scale, fracDigits);
        break;
      }
      case 'g': {
        // The argument is scaled by 1/256 and always printed with 3 fraction digits: 384 gives
        // "1.500".
        double q = args.Double() / 256.0;
        bool negative = q < 0.0;
        EmitFixed(out, std::fabs(q) + 0.0005, negative, width, pad, 1000.0, 3);
        fracDigits = 3;
        scale = 1000.0;
        break;
      }
      case 'F': {
        int v = args.Int();
        u32 magnitude = v < 0 ? 0u - static_cast<u32>(v) : static_cast<u32>(v);
        // The int carries 12 fraction bits, and two decimal digits are truncated from them: 6144
        // gives "1.50", -2048 gives "-0.50".
        EmitNumber(out, magnitude >> 12, 10, width, pad, v < 0);
        out.Put('.');
        EmitNumber(out, ((magnitude & 0xFFFu) * 100u) >> 12, 10, 2, '0', false);
        break;
      }
      default:
        // What was already emitted stays in the sink; the callers turn the failure into -1 or a
        // false valid flag.
        return -1;
    }
  }
}

}  // namespace

int Vsprintf(char* dst, const char* format, va_list args) {
  VaArgs source(args);
  WriteSink out{dst};
  // Output is terminated even when the format fails; dst must hold the whole result, since nothing
  // bounds it.
  int status = FormatCore(out, format, source);
  *out.p = 0;
  return status < 0 ? -1 : static_cast<int>(out.p - dst);
}

int Vsprintf_GetSize(const char* format, va_list args) {
  VaArgs source(args);
  CountSink out;
  if (FormatCore(out, format, source) < 0) return -1;
  // The returned size includes the terminator; a length reaching INT_MAX is refused as -1.
  if (out.count >= static_cast<size_t>(INT_MAX)) return -1;
  return static_cast<int>(out.count) + 1;
}

int Sprintf(char* dst, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = Vsprintf(dst, format, args);
  va_end(args);
  return n;
}

int Vsnprintf(char* dst, size_t capacity, const char* format, va_list args) {
  VaArgs source(args);
  // One byte is kept for the terminator and capacity 0 writes nothing; with capacity 8 and 10
  // characters of output, 7 are stored and 10 returned.
  BoundedSink out{dst, capacity ? capacity - 1 : 0};
  int status = FormatCore(out, format, source);
  if (capacity) *out.p = 0;
  if (status < 0 || out.count >= static_cast<size_t>(INT_MAX)) return -1;
  return static_cast<int>(out.count);
}

int Snprintf(char* dst, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = Vsnprintf(dst, capacity, format, args);
  va_end(args);
  return n;
}

int FormatArgKinds(const char* format, char* kinds, int maxKinds, bool* valid) {
  // The return counts every argument the format consumes, even beyond maxKinds, and up to the
  // failing conversion when the format is invalid.
  KindRecorder source{kinds, maxKinds < 0 ? 0 : maxKinds};
  CountSink out;
  bool good = FormatCore(out, format, source) >= 0;
  if (valid) *valid = good;
  return source.count;
}
