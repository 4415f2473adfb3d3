#pragma once
// The console-style controller interface over the remote slots.
//
// Two function families indexed by a channel 0..3:
// - the slot layer (WPAD*): device type, raw record, data format, motor,
//   infrared and callbacks of one RWiiMote, plus the stand-ins OSFatal and
//   MTXMultVec;
// - the KPAD library: it samples every decoded report into a ring per
//   channel (on the poll thread) and turns the samples into KPADReading
//   records on request (on the GUI thread): buttons with edges and repeat,
//   smoothed acceleration, the pointer from the infrared points, the
//   horizon, the distance to the sensor bar, the vertical direction and the
//   extension block: the Nunchuk's stick and motion, the Classic
//   Controller's, a guitar's and a train controller's buttons (edges and
//   repeat as the remote's) with their sticks, triggers and levers, and the
//   Balance Board's weights.
//
// The Balance Board on channel 3 measures its zero when it connects: 50
// samples settle, the next 400 are averaged (KPADiControlWbcCallback,
// KPADiUpdateTempWbcCallback); its weights are kilograms from the board's
// own calibration (its readings at 0, 17 and 34 kg) less that zero. On the
// other channels, or before the zero is measured, the weights are not
// zeroed.
//
// A channel outside 0..3 is reported and the function returns its failure
// value. Each channel has its own lock; the KPAD locks are never held while
// a slot is called from the GUI thread, so the poll thread (slot lock, then
// channel lock) and the GUI thread never wait on each other in a circle.
#include "engine/core/Types.h"
#include "engine/device/MotionRemote.h"

enum : s32 { WPAD_MAX_CONTROLLERS = 4 };
enum : u8 {
  WPAD_DEV_CORE = 0,
  WPAD_DEV_FREESTYLE = 1,
  WPAD_DEV_CLASSIC = 2,
  WPAD_DEV_BALANCE_CHECKER = 3,
  WPAD_DEV_TRAIN = 16,
  WPAD_DEV_GUITAR = 17,
  WPAD_DEV_FUTURE = 251,
  WPAD_DEV_NOT_SUPPORTED = 252,
  WPAD_DEV_NOT_FOUND = 253,
  WPAD_DEV_UNKNOWN = 255
};
enum : s32 {
  KPAD_READ_ERR_NONE = 0,
  KPAD_READ_ERR_NO_DATA = -1,
  KPAD_READ_ERR_NO_CONTROLLER = -2,
  KPAD_READ_ERR_SETUP = -3,
  KPAD_READ_ERR_LOCKED = -4,
  KPAD_READ_ERR_INIT = -5
};
enum : u32 { KPAD_BUTTON_RPT = 0x80000000u };
enum : u32 { KPAD_PLAY_MODE_LOOSE = 0, KPAD_PLAY_MODE_TIGHT = 1 };

struct KPADNunchuk {
  f32 stick[2];
  f32 exAcc[3];
  f32 exAccMagnitude;
  f32 exAccChange;
};

// Buttons of the Classic's layout (see WPADCLStatus), with edges and the
// repeat pulse (KPAD_BUTTON_RPT) as the remote's; sticks -1..1 clamped with
// the limits (60, 308); triggers and levers 0..1 (ratios).
struct KPADClassic {
  u32 held, pressed, released;
  f32 lstick[2];
  f32 rstick[2];
  f32 ltrigger, rtrigger;  // limits (30, 180)
};

struct KPADGuitar {
  u32 held, pressed, released;
  f32 stick[2];
  f32 ratio[4];  // whammy bar, touch bar (limits (30, 180)); 2 and 3 stay 0
};

struct KPADTrain {
  u32 held, pressed, released;
  f32 brake, power;  // the levers, limits (0, 255)
};

struct KPADBalance {
  f32 weight[4];  // kg per sensor: top right, bottom right, top left, bottom left
  f32 total;
  s8 temperature;
  u8 battery;
  u8 zeroed;           // the zero has been measured and taken off
  s8 zeroTemperature;  // the temperature the zero was measured at
};

struct KPADReading {
  u32 held, pressed, released;
  f32 acc[3];
  f32 accMagnitude;
  f32 accChange;
  f32 pos[2];
  f32 posDelta[2];
  f32 posSpeed;
  f32 horizon[2];
  f32 horizonDelta[2];
  f32 horizonSpeed;
  f32 dist;
  f32 distDelta;
  f32 distSpeed;
  f32 verticalDir[2];
  u8 deviceType;
  s8 error;
  s8 pointerValid;
  u8 dataFormat;
  union {
    KPADNunchuk nunchuk;
    KPADClassic classic;
    KPADGuitar guitar;
    KPADTrain train;
    KPADBalance balance;
  } ex;
};

// One ring entry: the slot's record (with the Nunchuk part for device type
// 1), the other extensions' record and the data format at the time of
// sampling.
struct KPADUnifiedWpadStatus {
  WPADFSStatus u;
  WPADExtStatus ext;
  u8 fmt;
};

typedef void (*KPADConnectCallback)(s32 channel, s32 reason);
typedef void (*KPADSampleCallback)(s32 channel);
typedef void (*KPADDpdCallback)(s32 channel, s32 reason);

// --- slot layer ---------------------------------------------------------------
s32 WPADGetType(s32 chan, u32* type);
u8 WPADGetLibraryState();
u8 WPADGetFormat(s32 chan);
s32 WPADSetFormat(s32 chan, u8 format);
void WPADReadRecord(s32 chan, WPADFSStatus* out);
void WPADSetMotor(s32 chan, u32 command);
WPADChannelCallback WPADSetDataHandler(s32 chan, WPADChannelCallback cb);
WPADResultCallback WPADSetExtensionHandler(s32 chan, WPADResultCallback cb);
WPADResultCallback WPADSetConnectHandler(s32 chan, WPADResultCallback cb);
s32 WPADSetDpd(s32 chan, u32 command, WPADResultCallback cb);
s32 WPADSetDpdHandler(s32 chan, u32 command, WPADResultCallback cb);
bool WPADIsDpdOn(s32 chan);
u8 WPADGetDpdMode(s32 chan);
u8 WPADGetDpdSensitivityLevel();
u8 WPADGetBarPosition();
void WPADGetAccOneG(s32 chan, u32 kind, s16 out[3]);
void WPADSetReady();
// Logs the message as an error and ends the process with a failure code.
[[noreturn]] void OSFatal(const char* message);
// dst = rows 0..2 of m times (x, y, z, 1); src and dst may be the same. A
// null argument is reported and nothing is done.
void MTXMultVec(const f32 m[3][4], const f32 src[3], f32 dst[3]);

// --- KPAD ---------------------------------------------------------------------
void KPADInitEx(KPADUnifiedWpadStatus* buffer, u32 count);
void KPADInit();
void KPADShutdown();
bool KPADIsInitialized();
s32 KPADRead(s32 chan, KPADReading* out, u32 count);
s32 KPADReadEx(s32 chan, KPADReading* out, u32 count, s32* error);
s32 KPADiRead(s32 chan, KPADReading* out, u32 count, s32* error, bool fill);
void KPADGetUnifiedWpadStatus(s32 chan, KPADUnifiedWpadStatus* out, u32 count);
void KPADSetBtnRepeat(s32 chan, f32 delaySeconds, f32 pulseSeconds);
void KPADSetPosParam(s32 chan, f32 radius, f32 sensitivity);
void KPADSetHoriParam(s32 chan, f32 radius, f32 sensitivity);
void KPADSetDistParam(s32 chan, f32 radius, f32 sensitivity);
void KPADSetAccParam(s32 chan, f32 radius, f32 sensitivity);
void KPADGetPosParam(s32 chan, f32* radius, f32* sensitivity);
void KPADGetHoriParam(s32 chan, f32* radius, f32* sensitivity);
void KPADGetDistParam(s32 chan, f32* radius, f32* sensitivity);
void KPADGetAccParam(s32 chan, f32* radius, f32* sensitivity);
void KPADSetPosPlayMode(s32 chan, u32 mode);
void KPADSetHoriPlayMode(s32 chan, u32 mode);
void KPADSetDistPlayMode(s32 chan, u32 mode);
void KPADSetAccPlayMode(s32 chan, u32 mode);
u32 KPADGetPosPlayMode(s32 chan);
u32 KPADGetHoriPlayMode(s32 chan);
u32 KPADGetDistPlayMode(s32 chan);
u32 KPADGetAccPlayMode(s32 chan);
void KPADSetButtonProcMode(s32 chan, u8 mode);
u8 KPADGetButtonProcMode(s32 chan);
void KPADEnableAimingMode(s32 chan);
void KPADDisableAimingMode(s32 chan);
void KPADSetPointerOffset(s32 chan, f32 y);
s32 KPADCalibrateDPD(s32 chan);
KPADConnectCallback KPADSetConnectHandler(s32 chan, KPADConnectCallback cb);
KPADSampleCallback KPADSetSampleHandler(s32 chan, KPADSampleCallback cb);
void KPADSetDpdHandler(s32 chan, KPADDpdCallback cb);
void KPADDpdOn(s32 chan);
void KPADDpdOff(s32 chan);
void KPADUseCrossClamp(bool cross);
void KPADSetStickLimits(s8 inner, s8 outer);
void KPADSetBarWidth(f32 width);
void KPADSetFSAccRotation(s32 chan, bool on);
f32 KPADRotateFSAcc(f32 v[3]);
void KPADReset();

// The sampling callback the slots call after every decoded report.
void KPADiSamplingCallback(s32 chan);
void KPADiConnectCallback(s32 chan, s32 reason);
// The Balance Board's calibration steps, channel 3 only (others are
// reported and ignored): the board answered its set-up (result 0 starts the
// zero measurement: 50 samples settle, 400 are averaged; a failure drops
// the zero), and its temperature was read (result 0 takes the latest
// sample's temperature as the zero's).
void KPADiControlWbcCallback(s32 chan, s32 result);
void KPADiUpdateTempWbcCallback(s32 chan, s32 result);

// Helpers of the reading steps, open for their tests.
// An infrared point in camera pixels to the normalised object space.
void KPADiNormalizeDpd(f32 x, f32 y, f32 out[2]);
// Clamps a stick vector (circle or cross) between the limits.
void KPADiClampStick(f32* x, f32* y, f32 inner, f32 outer, bool cross);
// The distance range of the pair search: [min, max).
void KPADiGetDistRange(f32* min, f32* max);
// 0 at or below inner, 1 at or above outer, linear between.
f32 KPADiRatio(f32 value, f32 inner, f32 outer);
// A Balance Board sensor reading in kg from the board's readings at 0, 17
// and 34 kg (linear between them, beyond 34 kg along the upper segment); 0
// without a usable calibration.
f32 KPADiBoardKg(u16 raw, u16 at0, u16 at17, u16 at34);
