#pragma once
// Readable text form of the key/record store's ".bin" files.
//
// Source syntax (one item per line; blanks around items are ignored):
//   ; comment            or   # comment
// A ';' outside double quotes after a value starts a comment too (a text
// holding ';' is written in quotes).
//   [RecordName]         starts a record
//   <type> <KeyName> = <value>
//   <type> "Key Name" = <value>   (a key name with blanks, '=' or ';' in quotes;
//                                  a quoted name is always taken as its text)
// A name written as '#' followed by eight hex digits is taken as a raw name
// hash (that is how names known only by their hash are listed).
// <type> is a type code (0..255) or one of the type names of RDbText::TypeName;
// "raw:<code>" takes the value as hex bytes for any code. The value's syntax
// follows the code:
//   1..6            a float
//   7, 11, 15, 14   one byte (u8, s8, byte; bool also takes true/false)
//   8, 12, 16, 18   u16
//   9, 13, 17       32-bit integer (signed, or unsigned up to 0xFFFFFFFF)
//   10              colour: one 32-bit word (red in bits 0..7), or "r g b a"
//   26              three floats
//   34              link: table name and row id, "Words 5"
//   35              text: the rest of the line, or a text in double quotes
//   36, 37          name: stored as a Hash image (31 characters at most)
//   other codes     a list of floats
// Integers are decimal or 0x hex; list items are separated by blanks or commas.
//
// Compiling writes the ".bin" image: record count, records sorted by name
// hash, each record's keys sorted by hash, values aligned to 4 bytes. The
// record "FILE_INFO" with the s32 key "__rev" is added unless the source has
// one (or the caller asks for none).
#include <string>
#include <vector>

#include "engine/core/Types.h"

class RDb;

struct RDbTextKey {
  std::string name;
  u32 hash = 0;
  u8 type = 0;
  std::vector<u8> value;
  int line = 0;
};

struct RDbTextRecord {
  std::string name;
  u32 hash = 0;
  std::vector<RDbTextKey> keys;
  int line = 0;
};

class RDbText {
 public:
  RDbText();

  // Parses one source text; every bad line adds an error "file:line: reason".
  // Returns true when this text added no error. Several texts may be parsed
  // into the same object (records must not repeat across them).
  bool Parse(const char* text, size_t size, const char* fileName);
  // Reads and parses a file; a file that cannot be read is an error too.
  bool ParseFile(const char* path);

  // Revision written into "FILE_INFO"/"__rev" when the source has none
  // (default 1); a source value is replaced when forced.
  void SetRevision(s32 revision, bool force);
  // Writes no "FILE_INFO" record of its own.
  void OmitRevision();

  // Builds the ".bin" image. False (with an error) when it would not fit.
  bool Build(std::vector<u8>& out);

  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<RDbTextRecord>& Records() const { return records_; }

  // Name of a hash as written in the parsed sources, or null.
  const char* RecordName(u32 hash) const;
  const char* KeyName(u32 hash) const;

  // Listing of a store, sorted as stored, in the source syntax; names come
  // from names when given (and known), otherwise written as raw hashes.
  static void Dump(const RDb& db, const RDbText* names, std::string& out);

  // Type names: the canonical name of a code (null when it has none) and the
  // code of a name or a decimal number (false when unknown).
  static const char* TypeName(u8 code);
  static bool TypeFromName(const char* name, u8& code);

 private:
  void Error(const char* file, int line, const char* format, ...);
  bool ParseValue(u8 type, bool raw, const std::string& text, std::vector<u8>& out,
                  std::string& why);

  std::vector<RDbTextRecord> records_;
  std::vector<std::string> errors_;
  s32 revision_;
  bool forceRevision_;
  bool omitRevision_;
};
