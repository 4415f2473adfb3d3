/*
 * Connects device-layer callbacks to renderer services: camera uploads, screen-size queries and
 * debug-overlay printing. The device hooks go in first, then the renderer's own. Each hook table
 * is a function-local static, so the pointers handed out stay valid after InstallRenderHooks
 * returns.
 */
#include "engine/render/RenderHooks.h"

#include "engine/device/ControllerLayer.h"
#include "engine/device/DeviceHooks.h"
#include "engine/device/PhotoCam.h"
#include "engine/device/Speech.h"
#include "engine/device/Touch.h"
#include "engine/device/WHEmulator.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/RTexture.h"
#include "engine/render/ScreenMapping.h"

namespace {

void UploadCameraFrame(RTexture* texture, const void* pixels, s32 width, s32 height) {
  texture->Upload(pixels, width, height);
}

// The text goes through "%s", so a percent sign in it is printed, not read as a format.
void OverlayLine(const char* line) { DebugOverlay::Print("%s", line); }

void OverlayTextAtPixel(s32 x, s32 y, const char* text) { DebugOverlay::PrintAtPixel(x, y, "%s", text); }

}  // namespace

void RenderScreenSize(s32 size[2]) {
  size[0] = BlueRoses::GetScreenWidth();
  size[1] = BlueRoses::GetScreenHeight();
}

void RenderLogicalSize(s32 size[2]) {
  size[0] = BlueRoses::GetLogicalWidth();
  size[1] = BlueRoses::GetLogicalHeight();
}

void InstallRenderHooks() {
  InstallDeviceHooks();
  PhotoCam::SetTextureUploader(&UploadCameraFrame);
  PhotoCam::SetScreenSizeQuery(&RenderLogicalSize);
  PhotoCam::SetDebugLinePrinter(&OverlayLine);
  RSpeech::SetProgressLog(&DebugOverlay::AddLogLine);
  WHEmulator::SetDebugLinePrinter(&OverlayLine);
  static const ControllerLayerHooks kRemotes = {RenderLogicalSize, OverlayTextAtPixel};
  WiiController::SetHooks(&kRemotes);
  // The first two touch hooks stay null here; only the two size queries are supplied.
  static const TouchHooks kTouch = {nullptr, nullptr, RenderScreenSize, RenderLogicalSize};
  RTouch::SetHooks(&kTouch);
}
