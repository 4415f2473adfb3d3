#pragma once
// The camera behaviours of the menu list: the computer's camera picture on
// a menu's image (PhotoCam captures on its thread; these upload the latest
// picture once a frame on the GUI thread).
//   "AiShowCam"            while the player holds the baby up (the baby's
//                          behaviour sets the baby-held flag): advice 109
//                          is shown first; once it is on screen the camera
//                          starts with face detection; three seconds after
//                          a face was found its centre becomes the game's
//                          face point (-1, -1 before); after 25 seconds the
//                          camera stops and the baby-held flag is cleared.
//   "Show Camera Content"  the photo screen: the live picture, and on a
//                          touch of its shutter button (the parent's
//                          parent) every menu is hidden but its own chain,
//                          the photo is exported (SaveBabyPhotoOnDevice,
//                          from the finished frame) and the menu's action
//                          queued. Without a camera (no source opens) the
//                          shutter button still works, and the photo is
//                          still exported and the action run.
// Each owns its PhotoCam; the camera is closed (its thread joined) with the
// behaviour.
class CBehavior;

CBehavior* MakeShowCam();
CBehavior* MakeShowCameraContent();
