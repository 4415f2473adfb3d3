#pragma once
// HID devices through the Linux hidraw nodes.
//
// Open walks /dev/hidraw0, /dev/hidraw1, ... in number order and asks each
// for its ids (HIDIOCGRAWINFO; the ids come as signed 16-bit values and are
// compared as unsigned ones). Reads wait in poll() for the time-out and take
// one report per read, report id first. Writes use one process-wide method,
// chosen by the first success: 0 a plain write(), 1 the HIDIOCSOUTPUT
// ioctl; -1 while none has worked yet.
#include <string>
#include <vector>

#include "engine/device/HidTransport.h"

class HidRawTransport : public HidTransport {
 public:
  HidRawTransport() = default;
  ~HidRawTransport() override;
  bool Open(u16 vendor, u16 product, u32 index) override;
  bool Close() override;
  bool Read(u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs) override;
  bool Write(const u8* buffer, u32 size) override;
  bool IsOpen() const override { return fd >= 0; }

  // The remembered write method (-1, 0 or 1) and its reset (tests).
  static s32 GetWriteMethod();
  static void ResetWriteMethod();
  // The hidraw node names below the folder, in number order.
  static std::vector<std::string> ListNodes(const char* folder);

 private:
  int fd = -1;
};
