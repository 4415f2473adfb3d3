// Child events as a radio layer would report them (ids, names, addresses,
// bitmap changes, the download's size), mixed with the download's frames:
// nothing crashes, progress stays within 0..100, the child count within
// 0..15, and every child name ends inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/device/MultiBoot.h"
#include "engine/device/MultiBootParent.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  u8 Byte() { return at < size ? data[at++] : 0; }
  u16 Word() {
    const u16 lo = Byte();
    return static_cast<u16>(lo | (Byte() << 8));
  }
  u32 Long() {
    const u32 lo = Word();
    return lo | (static_cast<u32>(Word()) << 16);
  }
};

// Ids mostly in range, now and then any 16-bit value.
u16 ChildId(Reader& in) {
  const u8 b = in.Byte();
  return (b & 0x80) ? in.Word() : static_cast<u16>(b & 0x0F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  MultiBoot mb;
  const u8 flags = in.Byte();
  mb.SetAutoStart(flags & 1);
  mb.SetAutoReboot(flags & 2);
  mb.SetBootInfo("demo.srl", "icon.char", "icon.plt", 0x00400010);
  mb.SetGameInfo("Demo", "Intro", static_cast<u8>(2 + (flags >> 4)), (flags & 4) ? "Parent" : nullptr);
  mb.Init();
  for (int op = 0; in.More() && op < 512; ++op) {
    switch (in.Byte() % 8) {
      case 0: {
        const u16 id = ChildId(in);
        char16_t name[MBP_CHILD_NAME_LENGTH + 2];
        for (char16_t& unit : name) unit = static_cast<char16_t>(in.Word());
        u8 address[6];
        for (u8& b : address) b = in.Byte();
        MBP_ConnectChild(id, name, address);  // the name need not end
        break;
      }
      case 1: {
        const u16 id = ChildId(in);
        const u8 type = in.Byte();
        MBP_SetChildFlag(id, type % 8, type & 0x80);
        break;
      }
      case 2: MBP_AcceptChild(ChildId(in)); break;
      case 3: MBP_DropChild(ChildId(in)); break;
      case 4: MBP_SetTotalSize(in.Long()); break;
      case 5: mb.Update(); break;
      case 6: {
        const char* name = mb.GetChildName(in.Byte() % 17);
        if (name && std::memchr(name, 0, MultiBoot::CHILD_NAME_SIZE) == nullptr) std::abort();
        break;
      }
      default: {
        const u8 b = in.Byte();
        if (b & 0x80) mb.End();
        else MBP_ChangeState(b % 10);
        break;
      }
    }
    if (mb.GetProgress() > 100 || mb.GetChildCount() > MBP_CHILD_MAX) std::abort();
    u8 address[6];
    for (u16 id = 1; id <= MBP_CHILD_MAX; ++id)
      if (MBP_ChildAddress(id, address) && MBP_IdOfAddress(address) == 0) std::abort();
  }
  MBP_Clear();
  return 0;
}
