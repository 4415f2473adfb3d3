#pragma once
// The HID access under the motion remotes.
//
// A transport opens one HID device by vendor, product and index (the
// index-th matching device, counting from 0), reads one input report at a
// time with a time-out (report id first), writes one output report and
// closes. Each remote slot owns one transport, made by the installed
// factory at its first connection attempt: the Linux hidraw transport by
// default, a fake in the tests.
//
// A transport is used by two threads at once: the poll thread reads while
// the GUI thread may write (rumble). Open and Close only happen on the
// thread that polls, never during a read or write.
#include <memory>

#include "engine/core/Types.h"

class HidTransport {
 public:
  virtual ~HidTransport() = default;
  // Closes an open device first (fails if that fails); then opens the
  // index-th device whose vendor and product match.
  virtual bool Open(u16 vendor, u16 product, u32 index) = 0;
  // False when nothing was open or a close failed.
  virtual bool Close() = 0;
  // Waits up to timeoutMs for one input report and copies at most size
  // bytes of it (id first) into buffer; *bytesRead gets the count. False on
  // a time-out, an error or when not open.
  virtual bool Read(u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs) = 0;
  // Sends one output report (id first); true only when all of it went out.
  virtual bool Write(const u8* buffer, u32 size) = 0;
  virtual bool IsOpen() const = 0;
};

typedef std::unique_ptr<HidTransport> (*HidTransportFactory)();

// The factory for transports made from now on; null restores the hidraw
// transport. Returns the previous one (null for the default).
HidTransportFactory SetHidTransportFactory(HidTransportFactory factory);
std::unique_ptr<HidTransport> MakeHidTransport();
