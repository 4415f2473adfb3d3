// Datagrams into the link emulator's receive paths, as a parent and as a
// child, and into the beacon reader's hook; no socket is opened. The first
// byte picks the path and the block's shape, the rest is the datagram.
// Nothing crashes; ids and bitmaps stay in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/device/CSocketComm.h"
#include "engine/device/ScanReader.h"
#include "engine/device/WHEmulator.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const u8 selector = data[0];
  const u8* datagram = data + 1;
  const s32 length = static_cast<s32>(size - 1);
  // Slot sizes 2..16 (even), 2..16 nodes.
  const u32 slotSize = 2u * (1u + (selector >> 5));
  const u32 nodes = 2u + ((selector >> 2) & 7u) * 2u;
  switch (selector & 3) {
    case 0: {
      WHEmulator parent;
      if (!parent.InitTransferBuffer(slotSize, nodes)) std::abort();
      parent.SetConnectMode(WH_MODE_PARENT_DS);
      // Each datagram twice: the second copy of a slot is a duplicate.
      parent.Receive(datagram, length);
      parent.Receive(datagram, length);
      Check((parent.GetReceivedBitmap() & ~((2u << parent.GetLargestId()) - 2u)) == 0);
      Check(parent.GetFramesReceived() <= 1);
      break;
    }
    case 1: {
      WHEmulator child;
      if (!child.InitTransferBuffer(slotSize, nodes)) std::abort();
      child.SetConnectMode(WH_MODE_CHILD_DS);
      child.Receive(datagram, length);
      const u8 id = child.GetMyID();
      Check(id == 255 || (id >= 1 && id <= WH_MAX_CHILD_ID));
      std::vector<u8> block(child.GetTotalSize());
      Check(child.CopySharedData(block.data(), static_cast<u32>(block.size())) == block.size());
      break;
    }
    case 2: {
      ScanReader reader;
      RecvInfo(SOCKET_EVENT_DATA, datagram, length, &reader);
      RecvInfo(static_cast<s32>(selector >> 2), datagram, length, &reader);
      Check(reader.AcceptedCount() <= 2);
      break;
    }
    default: {
      // A child in the plain mode without a block: frames go nowhere.
      WHEmulator child;
      child.SetConnectMode(WH_MODE_CHILD);
      child.Receive(datagram, length);
      break;
    }
  }
  return 0;
}
