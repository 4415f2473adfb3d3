/*
 * Keeps at most one screen-capture request waiting, in one function-local state that holds its
 * ticket and target path; a ticket of 0 means none. SaveBabyPhotoOnDevice takes a free path from
 * GetBabyPhotoPath, stores it and asks for a capture whose callback, Written, logs the result,
 * releases the capture and clears the ticket. CancelBabyPhoto drops a waiting request.
 */
#include "game/model/PhotoExport.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "engine/device/EEPROM_File.h"
#include "engine/render/ScreenCapture.h"

namespace {

const char* const kPhotoName = "Dorvel_Photo.jpg";

struct ExportState {
  u32 ticket = 0;
  FastString<260> path;
};

ExportState& S() {
  static ExportState s;
  return s;
}

// Callbacks for any ticket but the current one are ignored, so a request that was cancelled or
// replaced logs nothing.
void Written(u32 ticket, bool ok, void*) {
  ExportState& s = S();
  if (ticket != s.ticket) return;
  if (ok)
    LogInfo(LOG_BEHAVIOURS, "SaveBabyPhotoOnDevice: saving <%s> OK", s.path.c_str());
  else
    LogError(LOG_BEHAVIOURS, "SaveBabyPhotoOnDevice: saving <%s> Error!", s.path.c_str());
  BlueRoses::CancelScreenCapture(ticket);
  s.ticket = 0;
}

}  // namespace

bool GetBabyPhotoPath(FastString<260>& out) {
  RFileName name(GetPlatform() == PLATFORM_PC ? EEPROM_File::GetSaveFolder().c_str() : "/Media/Images");
  name.AddSlash();
  // When the folder plus the name would not fit, out is emptied so the caller sees no path.
  if (name.Length() + static_cast<int>(std::strlen(kPhotoName)) >= name.Capacity()) {
    out = "";
    return false;
  }
  name += kPhotoName;
  RFile::GetFreeFilename(out, name.c_str(), 260);
  return !out.IsEmpty();
}

bool IsBabyPhotoPending() {
  // A ticket whose capture reports a state other than pending does not count, so a new export may
  // replace it.
  return S().ticket != 0 && BlueRoses::GetScreenCaptureState(S().ticket) == BlueRoses::SCREEN_CAPTURE_PENDING;
}

void CancelBabyPhoto() {
  ExportState& s = S();
  if (s.ticket) BlueRoses::CancelScreenCapture(s.ticket);
  s.ticket = 0;
}

void SaveBabyPhotoOnDevice() {
  ExportState& s = S();
  if (IsBabyPhotoPending()) {
    LogError(LOG_BEHAVIOURS, "SaveBabyPhotoOnDevice: saving <%s> Error! (the photo before it is not written yet)",
             s.path.c_str());
    return;
  }
  FastString<260> path;
  if (!GetBabyPhotoPath(path)) {
    LogError(LOG_BEHAVIOURS, "SaveBabyPhotoOnDevice: saving <%s> Error! (no free name)", path.c_str());
    return;
  }
  // The path is kept in the shared state so Written's log lines can name the file.
  s.path = path;
  s.ticket = BlueRoses::RequestScreenCapture(-1, s.path.c_str(), Written, nullptr);
}
