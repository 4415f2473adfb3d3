#pragma once
// The host's screenshots: JPEG files of one screen, or of two screens
// stacked top to bottom with a band of 8 black rows between them, named
// below the data root and never overwriting: a taken name gets a two-digit
// number (RFile::GetFreeFilename). Pictures are read back by the caller
// (BlueRoses::ReadScreenRGB, with the view's context current and before its
// buffers swap) and handed here as rows of R, G, B from the top.
#include <string>
#include <vector>

#include "engine/core/Types.h"

enum : u32 { SCREENSHOT_BAND_ROWS = 8 };
// The quality of the joined two-screen picture; one screen is saved at 100.
enum : int { SCREENSHOT_QUALITY_ONE = 100, SCREENSHOT_QUALITY_TWO = 96 };

// first (w x h), SCREENSHOT_BAND_ROWS black rows, second (w x h).
std::vector<u8> StackScreens(const u8* first, const u8* second, u32 width, u32 height);
// The same into out, whose block is kept from one call to the next.
void StackScreensInto(const u8* first, const u8* second, u32 width, u32 height, std::vector<u8>& out);

// The data-root name "<folder>/<base>.jpg" ("" folder: the root itself)
// made free of existing files; "" when every numbered name is taken or the
// name does not fit 259 characters. The folder is made when missing.
std::string FreeScreenshotName(const char* folder, const char* base);

// Encodes the picture as JPEG into a temporary file beside the data-root
// name and renames it to that name once whole (a reader never sees a part;
// not flushed to the disk, as a save is); false (with a log line naming the
// file) when it cannot be encoded or written, and then nothing is left.
bool WriteScreenshot(const std::string& name, const u8* rgb, u32 width, u32 height, int quality);
