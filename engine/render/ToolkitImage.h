#pragma once
// Encoding pictures through the toolkit's image handlers (JPEG, PNG) into
// memory; the caller writes the bytes where it wants them, so file names never
// cross the toolkit boundary.
#include <vector>

#include "engine/core/Types.h"

enum ToolkitImageType : u8 { TOOLKIT_JPEG = 0, TOOLKIT_PNG = 1 };

// rgb: width x height pixels of bytes R, G, B, top row first. quality (1..100)
// is used by JPEG. False (with a log line) when the handler fails.
bool EncodeToolkitImage(const u8* rgb, u32 width, u32 height, ToolkitImageType type, int quality,
                        std::vector<u8>& out);

// Replaces a host file with the bytes, whole or not at all (AtomicFile);
// false, with a log line naming the file and the reason, on failure.
bool WriteHostFile(const char* path, const void* data, size_t size);
