#pragma once
// Fonts and text layout.
//
// Placeholder until fonts are built: there are no font printers to reset or
// update.
#include "engine/core/Types.h"

class FontPrint {
 public:
  static void ResetAll();
  static void UpdateAll(f32 speed);
};
