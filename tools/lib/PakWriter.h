#pragma once
// Builds ".pak" archives for our data tools (the game itself only reads
// them): entries keyed by their path relative to the data root, sorted by
// the unsigned name hash, each stored plain or, when that is smaller, as a
// zlib stream followed by its inflated size (u32, little-endian).
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Types.h"

class PakWriter {
 public:
  enum Compression { STORE_PLAIN, COMPRESS_WHEN_SMALLER, ALWAYS_COMPRESS };

  // Adds one entry. False (see GetError) when the key is empty, its hash is
  // already taken, or the stored bytes would not fit the 24-bit size field.
  bool Add(const char* key, const void* data, u32 size, Compression mode = COMPRESS_WHEN_SMALLER);
  // The archive's bytes: header, directory, then the entries in hash order.
  bool Build(std::vector<u8>& out) const;
  // Build and write to a host path whole or not at all (AtomicFile); the
  // error (GetError) then begins with the path and says why.
  bool WriteFile(const char* hostPath) const;

  struct Entry {
    std::string key;
    u32 hash;
    bool compressed;
    u32 size;  // inflated size
    std::vector<u8> stored;
  };
  const std::vector<Entry>& Entries() const { return m_entries; }
  const std::string& GetError() const { return m_error; }

  // Every regular file below a host folder, sorted, as pairs of key ("/" and
  // the path relative to the folder, '/' separated) and host path. Names
  // beginning with '.' are left out. False when the folder cannot be listed.
  static bool ListFolder(const char* hostDir, std::vector<std::pair<std::string, std::string>>& out);
  // Adds every file of ListFolder; false at the first failure.
  bool AddFolder(const char* hostDir, Compression mode = COMPRESS_WHEN_SMALLER);

  // Deflates data as a zlib stream with the 4-byte size trailer.
  static bool Compress(const void* data, u32 size, std::vector<u8>& out);

 private:
  std::vector<Entry> m_entries;
  mutable std::string m_error;
};
