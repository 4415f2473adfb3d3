#pragma once
// The debug overlay: a text screen drawn over a view, one per view, with its
// own log lines.
//
// Placeholder until the overlay is built: it keeps which overlay is selected
// and whether it is visible; printing and drawing do nothing.
#include "engine/core/Types.h"

class DebugOverlay {
 public:
  static void SetInstance(DebugOverlay* overlay);
  static DebugOverlay* GetInstance();

  void SetVisible(bool visible) { m_visible = visible; }
  bool IsVisible() const { return m_visible; }
  void Clear();
  void Draw();
  // Draws the log lines from the given text row down.
  void DrawLog(u32 firstRow);
  void PrintAtPixel(s32 x, s32 y, const char* format, ...);
  // Queues the text at a cell (column, row) of one line height.
  void PrintAt(s32 column, s32 row, const char* format, ...);

 private:
  bool m_visible = false;
};
