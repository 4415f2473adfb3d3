/*
 * Keeps the selected overlay in one file-level pointer, set and read through SetInstance and
 * GetInstance; clearing, drawing and printing do nothing.
 */
#include "engine/core/DebugOverlay.h"

namespace {
DebugOverlay* g_instance = nullptr;
}

void DebugOverlay::SetInstance(DebugOverlay* overlay) { g_instance = overlay; }
DebugOverlay* DebugOverlay::GetInstance() { return g_instance; }
void DebugOverlay::Clear() {}
void DebugOverlay::Draw() {}
void DebugOverlay::DrawLog(u32) {}
void DebugOverlay::PrintAtPixel(s32, s32, const char*, ...) {}
void DebugOverlay::PrintAt(s32, s32, const char*, ...) {}
