/*
 * Reads a whole input file with a readable failure reason, tests paths for a ".obj" ending, and
 * derives output names.
 */
#include "tools/lib/ToolInput.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/HostFile.h"

bool ReadText(const char* path, std::string& text, std::string& why) {
  const int rc = ReadHostFile(path, text);
  // Only an rc of -1 carries errno; any other nonzero return gets the fixed message.
  if (rc == -1) why = std::strerror(errno);
  else if (rc != 0) why = "read error or a file of 4 GiB or more";
  return rc == 0;
}

bool IsObj(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".obj";
}

std::string DefaultOutput(const std::string& input, const char* ext) {
  const size_t slash = input.find_last_of('/');
  const size_t dot = input.find_last_of('.');
  // Only '/' separates path parts: "a.d/mesh" keeps its name and gains ext, while "a/b.txt"
  // becomes "a/b" plus ext.
  return (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? input : input.substr(0, dot)) +
         ext;
}
