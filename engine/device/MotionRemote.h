#pragma once
// Motion remotes over HID: four remote slots, slot n being controller
// channel n.
//
// RWiiMote finds and opens its remote (vendor 0x057E, product 0x0306, the
// channel-th such device), configures it with output reports (report mode,
// LEDs, rumble, infrared camera), reads its input reports, decodes buttons,
// acceleration, infrared points and extension bytes into two records
// (`core` for the bare remote, `fs` with the Nunchuk) and reconnects after a
// loss. Output reports are 22 bytes (id and 21 data bytes) with the rumble
// bit or-ed into the first data byte.
//
// An extension is identified when a status report shows the extension bit:
// the extension is initialised (0x00 to 0x04A40040) and its six identifier
// bytes at 0x04A400FA are read and decoded; "?? ?? A4 20" followed by
// "00 00" is the Nunchuk (device type 1), "01 01" the Classic Controller
// (2), "01 03" a guitar (17), "01 10" a train controller (16) and "04 02"
// the Balance Board (3, whose 24 calibration bytes at 0x04A40020 are read
// then); anything else is unusable (255).
//
// Records: `core` holds the remote's own buttons, acceleration and
// infrared points whatever is plugged in; `fs` adds the Nunchuk; `ext` the
// other extensions, decoded from the extension bytes of every report that
// carries enough of them (6 for the Classic and the guitar, 8 for the
// train controller, 11 for the board).
//
// Threads: Poll runs on the poll thread; the GUI thread sends rumble and
// format changes. Every slot has its own lock (re-entrant, so callbacks made
// from Poll may call back into the slot); a poll waits for its report
// without holding it. The reconnection countdown uses the frame time the
// GUI thread hands over with SetFrameTime.
#include <atomic>
#include <memory>

#include "engine/core/RMultithreading.h"
#include "engine/core/Types.h"

class HidTransport;

struct WPADIRPoint {
  u16 x;
  u16 y;
  u16 size;
  u8 index;
  u8 spare;
};

// The bare remote's record.
struct WPADStatus {
  u16 buttons;
  s16 accX, accY, accZ;  // raw minus the zero point
  WPADIRPoint ir[4];
  s8 dev;  // device type
  s8 err;  // 0 data, -2 no data in this report, -1 missing device
};

// The remote with its Nunchuk.
struct WPADFSStatus {
  WPADStatus core;
  s16 fsAccX, fsAccY, fsAccZ;
  u8 fsStickX, fsStickY;
};

// The Classic Controller's record, also a guitar's: buttons in the
// Classic's layout (pressed = 1: 0x0001 up, 0x0002 left, 0x0004 ZR, 0x0008
// x, 0x0010 a, 0x0020 y, 0x0040 b, 0x0080 ZL, 0x0200 R, 0x0400 +, 0x0800
// home, 0x1000 -, 0x2000 L, 0x4000 down, 0x8000 right; a guitar's frets and
// strum bar fall on the same bits), sticks centred on 0 (left: 6-bit value
// - 32, times 16; right: 5-bit value - 16, times 32), triggers 0..248 (the
// 5-bit value times 8). A guitar has its stick on the left stick, its touch
// bar on the left trigger and its whammy bar on the right trigger.
struct WPADCLStatus {
  u16 buttons;
  s16 lstick[2];
  s16 rstick[2];
  u8 ltrigger, rtrigger;
};

// A train controller's record: the two levers (brake, power) 0..255 and its
// buttons in the Classic's layout.
struct WPADTRStatus {
  u16 buttons;
  u8 brake, power;
};

// The Balance Board's record: the four load sensors (top right, bottom
// right, top left, bottom left; raw 16-bit), its temperature and battery.
struct WPADBLStatus {
  u16 press[4];
  s8 temperature;
  u8 battery;
};

// The record of the extensions other than the Nunchuk, by device type.
struct WPADExtStatus {
  union {
    WPADCLStatus cl;  // Classic Controller, guitar
    WPADTRStatus tr;  // train controller
    WPADBLStatus bl;  // Balance Board
  };
};

typedef void (*WPADChannelCallback)(s32 channel);
typedef void (*WPADResultCallback)(s32 channel, s32 result);

class RWiiMote {
 public:
  enum : u32 { kSlots = 4, kReportSize = 22 };
  enum : u16 { kVendor = 0x057E, kProduct = 0x0306 };
  enum : s8 { DEV_NOT_FOUND = -3 };
  enum : u8 {
    DEV_CORE = 0,
    DEV_NUNCHUK = 1,
    DEV_CLASSIC = 2,
    DEV_BALANCE_BOARD = 3,
    DEV_TRAIN = 16,
    DEV_GUITAR = 17,
    DEV_UNUSABLE = 255
  };
  static constexpr f32 kReconnectDelay = 4.0f;
  static constexpr u32 kReadTimeoutMs = 100;

  // The slot of a channel, null outside 0..3.
  static RWiiMote* Get(u32 channel);

  // Enables the slot and makes one connection attempt; its result is the
  // alive flag.
  bool Connect(u8 channel);
  // One poll step (only while enabled).
  void Poll();
  // Mode reset, connect callback (channel, -1), device closed.
  bool Disconnect();
  // Back to the state of library start: device closed and dropped, reset,
  // callbacks null, not enabled. Only while no thread polls.
  void Shutdown();

  bool SetDataFormat(u8 format);
  bool SetRumble(bool on);
  bool SetLED(u32 index);
  bool SetLEDs(const u8 flags[4]);
  bool ControlDpd(bool on);
  bool SetIRSensitivity(u8 level);
  bool RequestStatus();
  bool ReadMemory(u32 address, u16 size, u8* destination);
  bool WriteMemory(u32 address, u8 size, const u8* data);
  // kind 0: the remote's 1 g gains; 1: the Nunchuk's; other: zeros.
  void GetAccOneG(u32 kind, s16 out[3]);

  // Decodes one input report as Poll does (without the data callback);
  // false when the report counts as a failure.
  bool Decode(const u8* report, u32 size);

  // What a sample of the controller interface needs, under one lock: the
  // record as WPADReadRecord copies it (fs for device type 1, else core with
  // the Nunchuk part zero), the other extensions' record, connected, device
  // type, data format, camera on, the gains and the board's calibration.
  struct Snapshot {
    bool connected;
    s8 dev;
    u8 format;
    bool irOn;
    s16 accOneG[3];
    s16 fsOneG[3];
    u16 boardCalibration[3][4];  // sensor readings at 0, 17 and 34 kg
  };
  void TakeSnapshot(Snapshot* out, WPADFSStatus* record, WPADExtStatus* ext = nullptr);

  s8 GetDeviceType();
  u8 GetDataFormat();
  u8 GetIRMode();
  u8 GetIRSensitivity();
  bool IsConnected();
  bool IsIROn();
  bool GetRumble();
  u8 GetReportMode();
  bool HasExtension();
  void GetCore(WPADStatus* out);
  void GetFS(WPADFSStatus* out);
  void GetExt(WPADExtStatus* out);

  WPADChannelCallback SetDataCallback(WPADChannelCallback cb);
  WPADResultCallback SetExtensionCallback(WPADResultCallback cb);
  WPADResultCallback SetConnectCallback(WPADResultCallback cb);
  WPADResultCallback SetIRCallback(WPADResultCallback cb);
  WPADResultCallback GetExtensionCallback();
  WPADResultCallback GetConnectCallback();
  WPADChannelCallback GetDataCallback();

  // "WiiMote [%d] connected in mode 0x%x" or "WiiMote [%d] not connected".
  void FormatInfo(char* text, u32 size);
  // Prints that line on the debug text at ((logical width / 2) + 10,
  // logical height - (channel x 5 + 5) x 2), or at (x, y), through the
  // printer installed (the controller layer's hooks install the host's).
  typedef void (*InfoPrinter)(s32 x, s32 y, const char* text);
  typedef void (*ScreenSizeQuery)(s32 size[2]);
  static void SetInfoPrinter(InfoPrinter printer, ScreenSizeQuery screenSize);
  void PrintInfo();
  void PrintInfo(s32 x, s32 y);

  static bool FormatHasIR(u8 format) { return format == 2 || format == 5 || format == 8 || format == 9; }

  // The frame time the reconnection countdown uses (set by the GUI thread).
  static void SetFrameTime(f32 seconds);
  static f32 GetFrameTime();
  // Milliseconds slept before each report awaited by a memory read (50).
  static void SetReplyWait(u32 milliseconds);

  // The poll loop: polls the four slots in turn every 8.33 ms until the
  // stop flag is set.
  static void PollLoop(const std::atomic<bool>& stop);

  RWiiMote();
  ~RWiiMote();
  RWiiMote(const RWiiMote&) = delete;
  RWiiMote& operator=(const RWiiMote&) = delete;

 private:
  struct ReadRequest {
    u32 state;  // 0 idle, 1 pending, 2 complete, 3 failed
    u8* destination;
    u16 size;
    u16 received;
    u16 address;
  };

  void Reset();
  bool TryConnect();
  bool SendReport(u8 id, const u8* data, u32 size);
  bool SendModeReport(u8 reportId);
  bool SendLEDs();
  bool ReadCalibration();
  void ModeReset();
  bool Configure();
  // asked: the camera is wanted (ControlDpd), so the modes of an extension
  // switch it on in the basic form.
  bool ApplyIR(bool asked = false);
  bool DisableIR();
  void ClearRecords(s8 dev, s8 err);
  void Lose();
  bool ReadOneReport(u32 timeoutMs, u32* size);
  void IdentifyExtension();
  void OnStatus(const u8* r);
  void OnReadData(const u8* r);
  void ParseButtons(const u8* r);
  void ParseAcc(const u8* r, u32 at);
  void ParseIR(const u8* p, u32 length);
  void ParseExtension(const u8* p, u32 length);
  void ReadBoardCalibration();

  RMutex lock;
  ReadRequest request = {};
  s16 accZero[3] = {};
  s16 accGain[3] = {};
  s16 fsZero[3] = {};
  s16 fsGain[3] = {};
  u8 statusByte = 0;
  u8 battery = 0;
  u8 rumble = 0;
  u8 leds[4] = {};
  std::unique_ptr<HidTransport> device;
  WPADStatus core = {};
  WPADFSStatus fs = {};
  WPADExtStatus ext = {};
  u16 boardCalibration[3][4] = {};
  WPADChannelCallback dataCallback = nullptr;
  WPADResultCallback extensionCallback = nullptr;
  WPADResultCallback connectCallback = nullptr;
  WPADResultCallback irCallback = nullptr;
  u32 channel = 0;
  s8 deviceType = DEV_NOT_FOUND;
  u8 dataFormat = 0;
  u8 irMode = 0;
  u8 irSensitivity = 5;
  u8 input[kReportSize] = {};
  f32 reconnectTimer = 0.0f;
  u8 enabled = 0;
  u8 extension = 0;
  u8 configured = 0;
  u8 alive = 0;
  u8 reportMode = 0x30;
  u8 inStatus = 0;
};
