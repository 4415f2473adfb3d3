#pragma once
// The step from a resolved engine name to an operating-system path.
//
// A resolved name may carry the host prefix ("host:") and '\' separators; the
// operating-system path has neither. Below the data root, a path that does not
// exist as written is matched component by component ignoring the case of
// 'A'..'Z', with folder listings cached (read again when the folder changes).
#include <string>

#include "engine/core/Types.h"

// The prefix of the explicit host-path form.
constexpr const char HOST_PATH_PREFIX[] = "host:";
constexpr u32 HOST_PATH_PREFIX_LEN = sizeof(HOST_PATH_PREFIX) - 1;

class HostPath {
 public:
  // True when name begins with the host prefix.
  static bool IsHostForm(const char* name);
  // Maps a resolved name (see above). dataRoot is the data root as set (may be
  // empty, then no case matching is done).
  static void Map(const char* resolved, const char* dataRoot, std::string& out);
  // Forgets every cached folder listing.
  static void FlushCache();
};
