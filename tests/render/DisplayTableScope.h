#pragma once
// Gives the renderer's on-screen ordering table its pool for a test's
// lifetime (the renderer is not started without GL), and frees it after.
#include "engine/render/BlueRoses.h"

struct DisplayTableScope {
  explicit DisplayTableScope(s32 packets = 1024) { BlueRoses::GetTableOSD().Init(packets, 64); }
  ~DisplayTableScope() { BlueRoses::GetTableOSD().Free(); }
  DisplayTableScope(const DisplayTableScope&) = delete;
  DisplayTableScope& operator=(const DisplayTableScope&) = delete;
  OTable& table() { return BlueRoses::GetTableOSD(); }
};
