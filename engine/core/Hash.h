#pragma once
// The engine's 32-bit name hash and Hash, a name kept with its hash.
//
// Every lookup by name goes through the hash: h = h x 131 + c over the bytes
// of the name, each taken as a signed 8-bit value, with 'A' to 'Z' folded to
// lower case and '\' read as '/', wrapping at 32 bits. The empty name (and a
// null text) hashes to 0, which lookups treat as no name. Different names may
// share a hash; no lookup compares names.
//
// A name of 32 characters or more does not fit the name field: assigning it
// is reported and keeps the previous name, while the hash is still that of
// the whole text, so lookups by hash keep working for such a key.
#include "engine/core/FastString.h"
#include "engine/core/Types.h"

class Hash {
 public:
  enum { NAME_CAPACITY = 32 };

  FastString<NAME_CAPACITY> name;  // the name as given
  u32 hash = 0;                    // Compute of the name as given

  Hash() = default;
  // The hash of text, then text assigned to the name.
  Hash(const char* text);
  // A key known only by its hash: empty name.
  explicit Hash(u32 value) : hash(value) {}
  Hash(const Hash& other) = default;

  // The hash of text, then text assigned to the name.
  Hash& operator=(const char* text);
  // Copies the other's name and computes the hash again from that name.
  Hash& operator=(const Hash& other);
  // Copies the other's name and takes its hash unchanged.
  void Copy(const Hash& other);
  // The name becomes count characters of text from position, cut to the
  // text and to the name's capacity (reported when cut); the hash is
  // computed again from the name.
  void CopyPart(const char* text, int position, int count);

  bool operator==(const Hash& other) const { return hash == other.hash; }
  bool operator!=(const Hash& other) const { return hash != other.hash; }
  bool IsEmpty() const { return hash == 0; }
  u32 GetHash() const { return hash; }
  const char* GetName() const { return name.c_str(); }

  static u32 Compute(const char* text);
  // The same recurrence over the low byte of each 16-bit unit, without case
  // folding or slash mapping; it stops at the first unit whose low byte is 0.
  static u32 ComputeWide(const char16_t* text);
};
