/*
 * Builds the byte image of a pak archive from named entries and writes it whole. Add hashes each
 * key, refuses a repeated hash, and keeps the bytes plain or deflated by Compress. Build sorts the
 * entries by hash and lays out the header, a directory of fixed-size records and then the data.
 * WriteFile hands Build's bytes to AtomicFile, while ListFolder and AddFolder feed every file
 * below a host folder through Add.
 */
#include "tools/lib/PakWriter.h"

#include "engine/core/HostFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/AtomicFile.h"
#include "engine/core/Hash.h"
#include "engine/core/PakDAT.h"

namespace {
// Writes little-endian, low byte first: 0x11223344 → 44 33 22 11.
void PutLE32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
}  // namespace

bool PakWriter::Compress(const void* data, u32 size, std::vector<u8>& out) {
  // compressBound gives zlib's worst case, so the buffer never runs short; it is trimmed to the
  // real length before the 4-byte size trailer is appended.
  uLongf room = compressBound(size);
  out.resize(room + 4);
  if (compress2(out.data(), &room, static_cast<const Bytef*>(data), size, Z_BEST_COMPRESSION) != Z_OK)
    return false;
  out.resize(room);
  PutLE32(out, size);
  return true;
}

bool PakWriter::Add(const char* key, const void* data, u32 size, Compression mode) {
  if (!key || !key[0]) {
    m_error = "empty key";
    return false;
  }
  Entry e;
  e.key = key;
  e.hash = Hash::Compute(key);
  // Only the hash goes into the directory, so two keys with one hash could not both be found; a
  // repeat is refused rather than stored.
  for (const Entry& other : m_entries) {
    if (other.hash == e.hash) {
      m_error = "'" + e.key + "' has the same name hash as '" + other.key + "'";
      return false;
    }
  }
  e.size = size;
  e.compressed = false;
  const u8* bytes = static_cast<const u8*>(data);
  if (mode != STORE_PLAIN) {
    std::vector<u8> packed;
    if (!Compress(data, size, packed)) {
      m_error = "'" + e.key + "' cannot be compressed";
      return false;
    }
    // The packed size includes the trailer, and a tie keeps the plain bytes.
    if (mode == ALWAYS_COMPRESS || packed.size() < size) {
      e.stored.swap(packed);
      e.compressed = true;
    }
  }
  if (!e.compressed) e.stored.assign(bytes, bytes + size);
  // Checked on the stored bytes, so a large entry that deflates well can still fit.
  if (e.stored.size() > PAK_SIZE_MASK) {
    m_error = "'" + e.key + "' is too large for an archive entry";
    return false;
  }
  m_entries.push_back(std::move(e));
  return true;
}

bool PakWriter::Build(std::vector<u8>& out) const {
  std::vector<const Entry*> order;
  for (const Entry& e : m_entries) order.push_back(&e);
  // The directory is written in ascending unsigned hash order.
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->hash < b->hash; });
  out.clear();
  PutLE32(out, PAK_MAGIC);
  PutLE32(out, 0);
  PutLE32(out, u32(order.size()));
  // The first entry's data starts right after the header and one directory record per entry.
  // Offsets then grow in the same order the data is appended below.
  u64 offset = PAK_HEADER_SIZE + u64(PAK_ENTRY_SIZE) * order.size();
  for (const Entry* e : order) {
    // Uses u64 arithmetic so the 32-bit offset field cannot silently wrap.
    if (offset + e->stored.size() > 0xFFFFFFFFull) {
      m_error = "the archive would pass 4 GB";
      return false;
    }
    PutLE32(out, e->hash);
    PutLE32(out, u32(offset));
    // The compressed bit shares this word with the stored size, above it.
    PutLE32(out, u32(e->stored.size()) | (e->compressed ? 0x01000000u : 0));
    offset += e->stored.size();
  }
  for (const Entry* e : order) out.insert(out.end(), e->stored.begin(), e->stored.end());
  return true;
}

bool PakWriter::WriteFile(const char* hostPath) const {
  std::vector<u8> bytes;
  if (!Build(bytes)) {
    // Puts the path in front of Build's message.
    m_error = std::string(hostPath ? hostPath : "") + ": " + m_error;
    return false;
  }
  return AtomicFile::WriteFile(hostPath, bytes.data(), bytes.size(), &m_error);
}

namespace {
bool Walk(const std::string& dir, const std::string& key,
          std::vector<std::pair<std::string, std::string>>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  // Names starting with '.' are left out, which also drops "." and "..".
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  ::closedir(d);
  // Sorted so that the listing, and with it the order of Add calls, does not depend on the order
  // the directory returns.
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (const std::string& n : names) {
    std::string path = dir + "/" + n;
    struct stat st;
    // Entries that cannot be stat'ed are skipped without an error.
    if (::stat(path.c_str(), &st) != 0) continue;
    // A failing subfolder makes the result false, but the remaining names are still listed.
    if (S_ISDIR(st.st_mode))
      ok = Walk(path, key + "/" + n, out) && ok;
    else if (S_ISREG(st.st_mode))
      out.emplace_back(key + "/" + n, path);
  }
  return ok;
}
}  // namespace

bool PakWriter::ListFolder(const char* hostDir, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  // Trailing slashes are stripped but a lone "/" is kept; keys start with "/" because the root key
  // is empty.
  std::string dir = hostDir ? hostDir : "";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return Walk(dir, "", out);
}

bool PakWriter::AddFolder(const char* hostDir, Compression mode) {
  std::vector<std::pair<std::string, std::string>> files;
  if (!ListFolder(hostDir, files)) {
    m_error = std::string("cannot list ") + (hostDir ? hostDir : "");
    return false;
  }
  for (const auto& f : files) {
    std::string bytes;
    if (ReadHostFile(f.second.c_str(), bytes) != 0) {
      m_error = "cannot read " + f.second;
      return false;
    }
    // Stops at the first failing file, and entries added before it stay in the writer.
    if (!Add(f.first.c_str(), bytes.data(), u32(bytes.size()), mode)) return false;
  }
  return true;
}
