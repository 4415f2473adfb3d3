#include "engine/device/ControllerLayer.h"

void WiiController::Start(u32, u32) {}
void WiiController::StartPolling() {}
void WiiController::Update(f32) {}
void WiiController::SetControllerMask(u32, u32) {}
void WiiController::SetPointerStickFactor(u32, f32, f32, bool) {}
s32 WiiController::GetDebouncedConnection(u32) { return CONNECTION_NONE; }
s32 WiiController::GetConnection(u32) { return CONNECTION_NONE; }
s32 WiiController::GetExtensionType(u32) { return EXT_NONE; }
const WiiRemoteStatus* WiiController::GetStatus(u32) { return nullptr; }
bool WiiController::AnyButtonPressed(u32) { return false; }
void WiiController::StartRumble(u32, f32, f32, f32, f32) {}
void WiiController::StopRumble(u32) {}
void WiiController::SetGestureParams(u32, const u32*, const u32*, bool) {}
void WiiController::PrintInfo() {}
