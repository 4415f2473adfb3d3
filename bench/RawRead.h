#pragma once
// The limit of the file loaders' benchmarks: a file's bytes read the
// plainest way, into memory that is not touched beforehand (open, fstat,
// malloc of its size, reads to its end, close, free). Null when the whole
// file was read, otherwise what failed ("open failed", "read failed").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/core/Types.h"

namespace bench {

inline const char* ReadFileRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return "open failed";
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* bytes = std::malloc(size);
  size_t done = 0;
  while (bytes && done < size) {
    const ssize_t got = read(fd, static_cast<u8*>(bytes) + done, size - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  benchmark::DoNotOptimize(bytes);
  std::free(bytes);
  return done == size ? nullptr : "read failed";
}

}  // namespace bench
