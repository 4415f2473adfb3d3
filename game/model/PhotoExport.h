#pragma once
// The baby photo export: the picture on the screen, when the camera takes a
// photo, kept as a JPEG file outside the game.
//
// SaveBabyPhotoOnDevice names the file "Dorvel_Photo.jpg" in the save folder
// (the folder of the save card, EEPROM_File::GetSaveFolder) on the platform
// mode "pc", else in "/Media/Images"; the first free name is taken
// (RFile::GetFreeFilename: the name itself, else two digits 00 to 99 before
// the extension). A behaviour runs inside the frame being drawn, so the
// picture is asked of the renderer (RequestScreenCapture) and written, as a
// JPEG of quality 100, whole or not at all, from the finished frame just
// before the host shows it. The result is logged (game behaviours):
// "SaveBabyPhotoOnDevice: saving <path> OK", or "... Error!" as an error
// when the picture cannot be read or written, or no name is free.
//
// One export is asked at a time: another asked before the first is written
// takes the same free name, so it is refused (logged) until then. GUI
// thread only.
#include "engine/core/FastString.h"
#include "engine/core/Types.h"

void SaveBabyPhotoOnDevice();
// The path the next export takes; false (empty) when no name is free.
bool GetBabyPhotoPath(FastString<260>& out);
// Whether an export waits for its picture.
bool IsBabyPhotoPending();
// Forgets an export that waits (a screen that shows no more frames never
// serves it).
void CancelBabyPhoto();
