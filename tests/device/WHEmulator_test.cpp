// The wireless link emulator: beacon, receive paths of both roles, joins,
// data sharing and leaving, parent and children in one process on loopback.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/device/CSocketManager.h"
#include "engine/device/WHEmulator.h"
#include "tests/device/LinkFixture.h"
#include "tests/support/Recorders.h"

namespace {

// Builds the frame a parent sends: the two marker bytes 0x7A, 0xDA, then the block's length as 16
// bits, low byte first, then the block itself. A 12-byte block gives 7A DA 0C 00 followed by the
// 12 bytes, 16 in all.
std::vector<u8> ParentFrame(const std::vector<u8>& block) {
  std::vector<u8> f(4 + block.size());
  f[0] = 0x7A;
  f[1] = 0xDA;
  // Low byte first: a 1000-byte block gives 0xE8 here and 0x03 at f[3].
  f[2] = static_cast<u8>(block.size() & 0xFF);
  f[3] = static_cast<u8>(block.size() >> 8);
  for (size_t i = 0; i < block.size(); ++i) f[4 + i] = block[i];
  return f;
}

// A child's frame is a parent frame around the slot with the sender's id as one more byte at the
// end. A 4-byte slot from id 2 is 9 bytes long.
std::vector<u8> ChildFrame(const std::vector<u8>& slot, u8 id) {
  std::vector<u8> f = ParentFrame(slot);
  f.push_back(id);
  return f;
}

// Reads the whole shared block, slot size times node count plus 4 bytes, so tests can compare the
// blocks of two emulators with one EXPECT_EQ.
std::vector<u8> Block(WHEmulator& wh) {
  std::vector<u8> out(wh.GetTotalSize());
  wh.CopySharedData(out.data(), static_cast<u32>(out.size()));
  return out;
}

// Steps with a frame time longer than the beat, so every parent step sends.
class FrameTimeScope {
 public:
  // Saves RTimer::frameTime and puts it back when the scope ends, so later tests see the old
  // value. 0.05 s is longer than the default beat of about 0.03333 s checked in
  // StepFailuresAndLifecycle.
  explicit FrameTimeScope(f32 t) : saved_(RTimer::frameTime) { RTimer::frameTime = t; }
  ~FrameTimeScope() { RTimer::frameTime = saved_; }

 private:
  f32 saved_;
};

// Gathers the events the emulator reports. The mutex lets Has poll from the test while Record
// appends from whatever thread the emulator calls it on.
struct Events {
  std::mutex m;
  std::vector<WHEvent> seen;
  static void Record(const WHEvent& e, void* user) {
    Events* self = static_cast<Events*>(user);
    std::lock_guard<std::mutex> hold(self->m);
    self->seen.push_back(e);
  }
  bool Has(u16 code, u16 aid) {
    std::lock_guard<std::mutex> hold(m);
    for (const WHEvent& e : seen)
      if (e.code == code && e.aid == aid && e.size == 8) return true;
    return false;
  }
};

// Collects every beacon the scan reports, with the same locking as Events.
struct Scan {
  std::mutex m;
  std::vector<WHBeacon> beacons;
  static void Found(const WHBeacon& b, void* user) {
    Scan* self = static_cast<Scan*>(user);
    std::lock_guard<std::mutex> hold(self->m);
    self->beacons.push_back(b);
  }
  bool Any() {
    std::lock_guard<std::mutex> hold(m);
    return !beacons.empty();
  }
  // Callers wait for Any() first, because back() on an empty vector is undefined.
  WHBeacon Last() {
    std::lock_guard<std::mutex> hold(m);
    return beacons.back();
  }
};

// A running parent on an ephemeral data port; children reach it through the
// settings.
void StartParent(WHEmulator& parent, u32 slotSize, u32 nodes) {
  // ASSERT_* in a void helper returns from the helper only, so the calling test goes on after a
  // failed start.
  ASSERT_TRUE(parent.Init());
  ASSERT_TRUE(parent.InitTransferBuffer(slotSize, nodes));
  // ParentConnect returns 1 on success and 0 on failure, as ParentOnABusyPortFailsCleanly shows.
  ASSERT_EQ(1, parent.ParentConnect(WH_MODE_PARENT_DS));
  ASSERT_NE(0, parent.GetDataPort());
  // The data port is ephemeral. Children and ChildConnect find it through the loopback settings,
  // not through the beacon alone.
  LoopbackSettings::SetDataPort(parent.GetDataPort());
}

}  // namespace

TEST(WHEmulator, BeaconLayout) {
  EXPECT_EQ(0u, offsetof(WHBeacon, hostName));
  // The offsets pin the beacon's byte layout: userGameInfo runs from 36 to 148, which is the 112
  // bytes that SetUserGameInfo accepts at most, and bssid ends at 192, the full size.
  EXPECT_EQ(32u, offsetof(WHBeacon, beaconValue));
  EXPECT_EQ(36u, offsetof(WHBeacon, userGameInfo));
  EXPECT_EQ(148u, offsetof(WHBeacon, userGameInfoLength));
  EXPECT_EQ(149u, offsetof(WHBeacon, flags));
  EXPECT_EQ(152u, offsetof(WHBeacon, ssid));
  EXPECT_EQ(184u, offsetof(WHBeacon, ssidLength));
  EXPECT_EQ(186u, offsetof(WHBeacon, bssid));
  EXPECT_EQ(192u, sizeof(WHBeacon));
}

TEST(WHEmulator, BeaconFieldsAndTheirRefusals) {
  AssertRecorder asserts;
  WHEmulator wh;
  const u8 info[112] = {1, 2, 3, 4, 5};
  struct Case {
    const void* bytes;
    u32 length;
    bool accepted;
  } cases[] = {{info, 112, true}, {info, 113, false}, {nullptr, 5, false}, {nullptr, 0, true}, {info, 3, true}};
  for (const Case& c : cases) {
    const WHBeacon before = wh.GetBeacon();
    EXPECT_EQ(c.accepted, wh.SetUserGameInfo(c.bytes, c.length)) << c.length;
    const WHBeacon after = wh.GetBeacon();
    if (!c.accepted) {
      // A refused call must leave the beacon byte for byte as it was.
      EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << c.length;
    }
  }
  // Each of the two refusals raises one assertion.
  EXPECT_EQ(2u, asserts.count());
  WHBeacon b = wh.GetBeacon();
  EXPECT_EQ(3, b.userGameInfoLength);
  EXPECT_EQ(3, b.userGameInfo[2]);
  // The 112-byte info set earlier filled this byte. After the 3-byte call it is zero again, so the
  // tail past the new length is cleared.
  EXPECT_EQ(0, b.userGameInfo[3]);  // zero-filled after its length

  const char ssid[30] = "abcdefghijklmnopqrstuvwxyz012";
  wh.SetSsid(ssid, 30);
  b = wh.GetBeacon();
  // A 30-byte SSID is cut to 24 bytes.
  EXPECT_EQ(24, b.ssidLength);
  EXPECT_EQ(0, std::memcmp(b.ssid, ssid, 24));
  wh.SetSsid(ssid, 2);
  b = wh.GetBeacon();
  EXPECT_EQ(2, b.ssidLength);
  // A shorter SSID clears what a longer one left behind: byte 2 was 'c' before.
  EXPECT_EQ(0, b.ssid[2]);
  wh.SetBeaconValue(0xCAFE);
  EXPECT_EQ(0xCAFEu, wh.GetBeacon().beaconValue);
}

TEST(WHEmulator, TransferBufferSizes) {
  AssertRecorder asserts;
  WHEmulator wh;
  struct Case {
    u32 slot, nodes;
    bool accepted;
  } cases[] = {{5, 2, false}, {0, 2, false}, {6, 1, false}, {6, 17, false}, {2, 16, true},
               {6, 3, true},  {40000, 2, false}, {332, 3, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted, wh.InitTransferBuffer(c.slot, c.nodes)) << c.slot << "x" << c.nodes;
    if (c.accepted) {
      // Size is slot times nodes plus 4: 6x3 gives 22. The largest id is one less than the node
      // count.
      EXPECT_EQ(c.slot * c.nodes + 4, wh.GetTotalSize());
      EXPECT_EQ(c.nodes - 1, wh.GetLargestId());
    }
  }
  // One assertion for each refused case.
  EXPECT_EQ(5u, asserts.count());
  // The last accepted: 332 x 3 + 4 = 1000 bytes.
  ASSERT_EQ(1000u, wh.GetTotalSize());
  // Slots lie one after another, slot size apart: slot 2 starts 664 bytes after slot 0. With 3
  // nodes, id 3 has no slot, so its address is null.
  EXPECT_EQ(wh.GetSharedDataAdr(0) + 2 * 332, wh.GetSharedDataAdr(2));
  EXPECT_EQ(nullptr, wh.GetSharedDataAdr(3));
}

TEST(WHEmulator, AChildTakesItsIdOnlyFromAnExactJoinReply) {
  struct Case {
    std::vector<u8> datagram;
    u8 id;  // 255: none
  } cases[] = {
      {{0xAD, 0x03}, 3},
      {{0xAD}, 255},
      {{0xAD, 0x00}, 255},
      {{0xAD, 16}, 255},
      {{0xAD, 0x03, 0x00}, 255},
      {{0x00, 0xAD, 0x03}, 255},
      // A parent frame whose payload holds 0xAD, 0x07.
      {ParentFrame({0xAD, 0x07, 0, 0, 0, 0, 0, 0, 0, 0}), 255},
  };
  for (const Case& c : cases) {
    WHEmulator child;
    child.InitTransferBuffer(2, 3);
    child.SetConnectMode(WH_MODE_CHILD_DS);
    child.Receive(c.datagram.data(), static_cast<s32>(c.datagram.size()));
    // 255 is the value GetMyID gives when there is no id.
    EXPECT_EQ(c.id, child.GetMyID()) << c.datagram.size();
  }
  // Once it has an id, later replies change nothing.
  WHEmulator child;
  // This child has no transfer buffer and uses plain child mode, yet it still takes the reply.
  child.SetConnectMode(WH_MODE_CHILD);
  const u8 first[2] = {0xAD, 0x03}, second[2] = {0xAD, 0x05};
  child.Receive(first, 2);
  child.Receive(second, 2);
  EXPECT_EQ(3, child.GetMyID());
}

TEST(WHEmulator, ReceivePathsKeepOnlyWholeFramesOfTheirOwnSize) {
  // Child: a parent frame of exactly the block size replaces the block.
  WHEmulator child;
  // 4-byte slots times 2 nodes plus 4 gives the 12-byte block.
  ASSERT_TRUE(child.InitTransferBuffer(4, 2));  // 12 bytes
  child.SetConnectMode(WH_MODE_CHILD_DS);
  std::vector<u8> block(12);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<u8>(i + 1);
  std::vector<u8> good = ParentFrame(block);
  std::vector<u8> shortFrame(good.begin(), good.end() - 1);
  std::vector<u8> longFrame = good;
  longFrame.push_back(0);
  std::vector<u8> badMarker = good;
  badMarker[0] = 0x7B;
  std::vector<u8> otherSize = ParentFrame(std::vector<u8>(10, 9));
  // A frame one byte short or long, with a changed marker, or of a 10-byte block each leave the
  // block as it was, all zeros.
  for (const auto& bad : {shortFrame, longFrame, badMarker, otherSize}) {
    child.Receive(bad.data(), static_cast<s32>(bad.size()));
    EXPECT_EQ(std::vector<u8>(12, 0), Block(child));
  }
  child.Receive(good.data(), static_cast<s32>(good.size()));
  EXPECT_EQ(block, Block(child));

  // Parent: a child's frame fills the slot of its id once per beat.
  WHEmulator parent;
  // Three nodes give a 16-byte block with slots at offsets 0, 4 and 8 and ids 1 and 2 for
  // children. Slot 0 is the parent's own.
  ASSERT_TRUE(parent.InitTransferBuffer(4, 3));  // ids 1 and 2
  parent.SetConnectMode(WH_MODE_PARENT_DS);
  const std::vector<u8> slotA = {1, 2, 3, 4}, slotB = {5, 6, 7, 8};
  struct Case {
    std::vector<u8> frame;
    u32 received;
  } cases[] = {
      {ChildFrame(slotA, 0), 0},                  // the parent's own slot
      {ChildFrame(slotA, 3), 0},                  // above the largest id
      {ChildFrame({1, 2}, 1), 0},                 // not a slot's size
      {ChildFrame(slotA, 1), 0x2},                // taken
      {ChildFrame(slotB, 1), 0x2},                // same slot this beat: dropped
      {ChildFrame({0xAD, 1, 0xAD, 2}, 2), 0x6},   // 0xAD in a payload is data
  };
  for (const Case& c : cases) {
    parent.Receive(c.frame.data(), static_cast<s32>(c.frame.size()));
    EXPECT_EQ(c.received, parent.GetReceivedBitmap());
  }
  std::vector<u8> expected(16, 0);
  std::memcpy(expected.data() + 4, slotA.data(), 4);
  const u8 last[4] = {0xAD, 1, 0xAD, 2};
  std::memcpy(expected.data() + 8, last, 4);
  // Slot 0 and the last 4 bytes stay zero because no frame may fill them.
  EXPECT_EQ(expected, Block(parent));
  // Filling slots through Receive gives the parent no id of its own.
  EXPECT_EQ(255, parent.GetMyID());
}

TEST(WHEmulator, JoinRequestsAreAnsweredToTheirSenderWithItsOwnId) {
  LoopbackSettings loopback;
  WHEmulator parent;
  Events events;
  StartParent(parent, 4, 4);
  parent.SetEventCallback(&Events::Record, &events);
  // Two children ask before the parent answers either.
  RawUdp a, b;
  ASSERT_TRUE(a.SendTo(parent.GetDataPort(), {0xAD}));
  ASSERT_TRUE(b.SendTo(parent.GetDataPort(), {0xAD}));
  std::vector<u8> replyA, replyB;
  ASSERT_TRUE(a.Receive(&replyA));
  ASSERT_TRUE(b.Receive(&replyB));
  ASSERT_EQ(2u, replyA.size());
  ASSERT_EQ(2u, replyB.size());
  EXPECT_EQ(0xAD, replyA[0]);
  EXPECT_EQ(0xAD, replyB[0]);
  EXPECT_NE(replyA[1], replyB[1]);
  // A union of 0x6 means the two children got ids 1 and 2, in either order.
  EXPECT_EQ(0x6u, (1u << replyA[1]) | (1u << replyB[1]));
  // Bit 0 is the parent's own and is set from the start; see StepFailuresAndLifecycle.
  EXPECT_EQ(0x7u, parent.GetConnectedBitmap());
  EXPECT_EQ(2, parent.GetChildCount());
  EXPECT_TRUE(WaitFor([&] { return events.Has(WH_EVENT_JOINED, 1) && events.Has(WH_EVENT_JOINED, 2); }));

  // A repeated request gets the same id, and only its sender hears it.
  ASSERT_TRUE(a.SendTo(parent.GetDataPort(), {0xAD}));
  std::vector<u8> again;
  ASSERT_TRUE(a.Receive(&again));
  EXPECT_EQ(replyA, again);

  // 0xAD inside a frame's payload joins nobody: the next datagram the child
  // hears is the parent's frame, not a reply.
  FrameTimeScope frames(0.05f);
  const u8 id = replyA[1];
  // The payload holds three 0xAD bytes and the id. It has to be taken as slot data, not as three
  // join requests.
  ASSERT_TRUE(a.SendTo(parent.GetDataPort(), ChildFrame({0xAD, 0xAD, 0xAD, id}, id)));
  ASSERT_TRUE(WaitFor([&] { return parent.GetReceivedBitmap() & (1u << id); }));
  const u8 mine[4] = {9, 9, 9, 9};
  // With a 0.05 s frame time, one StepDS sends a frame to every child.
  ASSERT_EQ(1, parent.StepDS(mine));
  std::vector<u8> next;
  ASSERT_TRUE(a.Receive(&next));
  // 4 header bytes plus the 4x4+4 = 20-byte block gives 24. A reply would be 2 bytes.
  EXPECT_EQ(4u + parent.GetTotalSize(), next.size());
  // A child may only fill its own slot.
  const u8 other = static_cast<u8>(id == 1 ? 2 : 1);
  ASSERT_TRUE(a.SendTo(parent.GetDataPort(), ChildFrame({7, 7, 7, 7}, other)));
  ASSERT_TRUE(a.SendTo(parent.GetDataPort(), ChildFrame({8, 8, 8, 8}, id)));
  ASSERT_TRUE(WaitFor([&] { return parent.GetReceivedBitmap() & (1u << id); }));
  // The frame that names the other id was sent first. By the time the own-id frame has been taken,
  // the other id's bit is still expected clear.
  EXPECT_FALSE(parent.GetReceivedBitmap() & (1u << other));
  parent.End();
}

TEST(WHEmulator, NoFrameGoesOutWithoutChildren) {
  LoopbackSettings loopback;
  FrameTimeScope frames(0.05f);
  WHEmulator parent;
  StartParent(parent, 2, 2);
  const u8 mine[2] = {1, 2};
  // With no children StepDS still succeeds and writes the parent's data into slot 0, but it sends
  // nothing.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(1, parent.StepDS(mine));
  EXPECT_EQ(0u, parent.GetFramesSent());
  EXPECT_EQ(0, std::memcmp(parent.GetSharedDataAdr(0), mine, 2));
  RawUdp child;
  ASSERT_TRUE(child.SendTo(parent.GetDataPort(), {0xAD}));
  std::vector<u8> reply;
  ASSERT_TRUE(child.Receive(&reply));
  EXPECT_EQ(1, parent.StepDS(mine));
  EXPECT_EQ(1u, parent.GetFramesSent());
  std::vector<u8> frame;
  ASSERT_TRUE(child.Receive(&frame));
  // After one join, the 2x2+4 = 8-byte block goes out with the parent's bytes in slot 0 and zeros
  // elsewhere.
  EXPECT_EQ(ParentFrame({1, 2, 0, 0, 0, 0, 0, 0}), frame);
  parent.End();
  EXPECT_EQ(WH_STATE_IDLE, parent.GetState());
}

TEST(WHEmulator, ABlockOf1000BytesReachesTheChild) {
  LoopbackSettings loopback;
  FrameTimeScope frames(0.05f);
  WHEmulator parent, child;
  StartParent(parent, 332, 3);
  ASSERT_TRUE(child.Init());
  ASSERT_TRUE(child.InitTransferBuffer(332, 3));
  // The child reaches the parent through its beacon and the data port set by StartParent.
  ASSERT_EQ(1, child.ChildConnect(WH_MODE_CHILD_DS, parent.GetBeacon()));
  std::vector<u8> mine(332);
  for (size_t i = 0; i < mine.size(); ++i) mine[i] = static_cast<u8>(i);
  ASSERT_EQ(1, parent.StepDS(mine.data()));
  ASSERT_TRUE(WaitFor([&] { return child.GetFramesReceived() == 1; }));
  EXPECT_EQ(Block(parent), Block(child));
  // 332x3+4 = 1000 bytes, so the length field of this frame needs both of its bytes.
  EXPECT_EQ(1000u, Block(child).size());
  EXPECT_EQ(WH_ERROR_NONE, child.GetErrorCode());
  EXPECT_EQ(WH_STATE_CONNECTED_DS, child.GetState());
  child.End();
  parent.End();
}

TEST(WHEmulator, ParentOnABusyPortFailsCleanly) {
  LoopbackSettings loopback;
  // The socket holds the port without address reuse, so the parent cannot bind there.
  RawUdp busy;  // bound without address reuse
  LoopbackSettings::SetDataPort(busy.Port());
  WHEmulator parent;
  ASSERT_TRUE(parent.Init());
  LogRecorder log;
  EXPECT_EQ(0, parent.ParentConnect(WH_MODE_PARENT));
  EXPECT_EQ(WH_STATE_FATAL, parent.GetState());
  EXPECT_EQ(WH_ERROR_SOCKET, parent.GetErrorCode());
  EXPECT_TRUE(log.Contains("Cannot create connection", 'W'));
  // After the failure the data port reads 0, as before a connect.
  EXPECT_EQ(0, parent.GetDataPort());
  AssertRecorder asserts;
  // Asking ParentConnect for a child mode, or ChildConnect for a parent mode, returns 0 and raises
  // one assertion each.
  EXPECT_EQ(0, parent.ParentConnect(WH_MODE_CHILD));
  EXPECT_EQ(0, parent.ChildConnect(WH_MODE_PARENT, parent.GetBeacon()));
  EXPECT_EQ(2u, asserts.count());
}

// A parent and two children in one process: scan, join, share beats, leave.
TEST(WHEmulator, ParentAndTwoChildrenShareBeatsAndOneLeaves) {
  LoopbackSettings loopback;
  FrameTimeScope frames(0.05f);
  // Counts the process's threads before any emulator exists. The check at the end needs every
  // emulator thread joined.
  const int threadsBefore = SettledThreadCount();
  {
    WHEmulator parent, child1, child2;
    Events events;
    const u8 info[4] = {'g', 'a', 'm', 'e'};
    ASSERT_TRUE(parent.SetUserGameInfo(info, 4));
    // Scanning first (the beacons go to the scanner's ephemeral port).
    Scan scan1;
    ASSERT_TRUE(child1.Init());
    ASSERT_TRUE(child1.StartScan(&Scan::Found, &scan1));
    ASSERT_NE(0, child1.GetScanPort());
    // The scan port is set before the parent starts, so its beacons reach this scanner's ephemeral
    // port.
    LoopbackSettings::SetScanPort(child1.GetScanPort());
    StartParent(parent, 6, 3);
    parent.SetEventCallback(&Events::Record, &events);
    ASSERT_TRUE(WaitFor([&] { return scan1.Any(); }));
    WHBeacon found = scan1.Last();
    EXPECT_EQ(1, child1.EndScan());
    EXPECT_EQ(WH_STATE_IDLE, child1.GetState());
    const u8 loopbackAddress[4] = {127, 0, 0, 1};
    // Only the first four bytes of bssid are compared with the loopback address.
    EXPECT_EQ(0, std::memcmp(found.bssid, loopbackAddress, 4));
    EXPECT_EQ(4, found.userGameInfoLength);
    EXPECT_EQ(0, std::memcmp(found.userGameInfo, info, 4));
    EXPECT_TRUE(found.flags & WH_BEACON_ACCEPTING);
    EXPECT_NE(0, found.hostName[0]);
    // The host name is non-empty and has a zero at byte 30.
    EXPECT_EQ(0, found.hostName[30]);

    ASSERT_TRUE(child1.InitTransferBuffer(6, 3));
    ASSERT_EQ(1, child1.ChildConnect(WH_MODE_CHILD_DS, found));
    EXPECT_EQ(1, child1.GetMyID());

    // The second child scans after the first joined; the beacon now tells
    // that the parent still accepts one more.
    Scan scan2;
    ASSERT_TRUE(child2.Init());
    // Setting the scan port back to 0 before StartScan lets child2 get an ephemeral port of its
    // own. The next line then points the beacons at it.
    LoopbackSettings::SetScanPort(0);
    ASSERT_TRUE(child2.StartScan(&Scan::Found, &scan2));
    LoopbackSettings::SetScanPort(child2.GetScanPort());
    parent.UpdateBeacon(false);
    parent.UpdateBeacon(true);
    ASSERT_TRUE(WaitFor([&] { return scan2.Any(); }));
    child2.EndScan();
    ASSERT_TRUE(child2.InitTransferBuffer(6, 3));
    ASSERT_EQ(1, child2.ChildConnect(WH_MODE_CHILD_DS, scan2.Last()));
    EXPECT_EQ(2, child2.GetMyID());
    EXPECT_EQ(0x7u, parent.GetConnectedBitmap());
    // With 3 nodes, ids 1 and 2 are now taken, so the beacon stops offering places.
    EXPECT_FALSE(parent.GetBeacon().flags & WH_BEACON_ACCEPTING);
    ASSERT_TRUE(WaitFor([&] { return events.Has(WH_EVENT_JOINED, 1) && events.Has(WH_EVENT_JOINED, 2); }));

    // 100 beats: the children send their slots, the parent the block.
    for (u32 beat = 0; beat < 100; ++beat) {
      // Both children's slots hold 0xAD bytes, so the parent has to read them as slot data. No
      // join may follow from them.
      const u8 s1[6] = {1, static_cast<u8>(beat), 0xAD, 1, 0xAD, 2};
      const u8 s2[6] = {2, static_cast<u8>(beat), 0, 0, 0, 0xAD};
      const u8 s0[6] = {0, static_cast<u8>(beat), 3, 4, 5, 6};
      ASSERT_EQ(1, child1.StepDS(s1));
      ASSERT_EQ(1, child2.StepDS(s2));
      // The children step first. The parent steps only once both slots have come in, bits 0x2 and
      // 0x4, so each beat's block carries both.
      ASSERT_TRUE(WaitFor([&] { return parent.GetReceivedBitmap() == 0x6u; })) << beat;
      const u32 before1 = child1.GetFramesReceived(), before2 = child2.GetFramesReceived();
      ASSERT_EQ(1, parent.StepDS(s0));
      ASSERT_TRUE(WaitFor([&] {
        return child1.GetFramesReceived() == before1 + 1 && child2.GetFramesReceived() == before2 + 1;
      })) << beat;
      const std::vector<u8> p = Block(parent);
      ASSERT_EQ(p, Block(child1)) << beat;
      ASSERT_EQ(p, Block(child2)) << beat;
      // Slot 1 starts at 6 and slot 2 at 12; the byte after each start is that child's beat
      // number.
      ASSERT_EQ(beat, p[6 + 1]);
      ASSERT_EQ(beat, p[12 + 1]);
    }
    EXPECT_EQ(100u, parent.GetFramesSent());
    EXPECT_EQ(1, child1.GetMyID());
    EXPECT_EQ(2, child2.GetMyID());

    // The second child leaves: the parent frees its id.
    child2.End();
    EXPECT_EQ(WH_STATE_IDLE, child2.GetState());
    EXPECT_EQ(255, child2.GetMyID());
    ASSERT_TRUE(WaitFor([&] { return events.Has(WH_EVENT_LEFT, 2); }));
    // Id 2's bit is cleared, leaving the parent's bit and id 1, and the beacon offers a place
    // again.
    EXPECT_EQ(0x3u, parent.GetConnectedBitmap());
    EXPECT_EQ(1, parent.GetChildCount());
    EXPECT_TRUE(parent.GetBeacon().flags & WH_BEACON_ACCEPTING);

    parent.End();
    child1.End();
    EXPECT_EQ(WH_STATE_IDLE, parent.GetState());
    // After End the connected bitmap is back to the parent's bit alone.
    EXPECT_EQ(0x1u, parent.GetConnectedBitmap());
    EXPECT_TRUE(parent.Finalize());
    EXPECT_EQ(WH_STATE_STOP, parent.GetState());
  }
  // Every reader and the beacon thread were joined.
  EXPECT_EQ(threadsBefore, ThreadCount());
}

TEST(WHEmulator, AChildLosingItsParentReportsTheLink) {
  LoopbackSettings loopback;
  FrameTimeScope frames(0.05f);
  WHEmulator parent, child;
  StartParent(parent, 2, 2);
  ASSERT_TRUE(child.Init());
  ASSERT_TRUE(child.InitTransferBuffer(2, 2));
  ASSERT_EQ(1, child.ChildConnect(WH_MODE_CHILD, parent.GetBeacon()));
  EXPECT_EQ(WH_STATE_CONNECTED, child.GetState());
  parent.End();
  // The parent's port is closed: the next frame comes back refused.
  const u8 mine[2] = {1, 1};
  // StepDS is called again in each poll until a send reports the closed port and the state turns
  // to error.
  ASSERT_TRUE(WaitFor([&] {
    child.StepDS(mine);
    return child.GetState() == WH_STATE_ERROR;
  }));
  EXPECT_EQ(WH_ERROR_LINK_LOST, child.GetErrorCode());
  child.End();
  EXPECT_EQ(WH_STATE_IDLE, child.GetState());
}

TEST(WHEmulator, StepFailuresAndLifecycle) {
  WHEmulator wh;
  // A new emulator starts stopped, with no mode, no id and only the parent's bit in its connected
  // bitmap.
  EXPECT_EQ(WH_STATE_STOP, wh.GetState());
  EXPECT_EQ(WH_MODE_NONE, wh.GetConnectMode());
  EXPECT_EQ(255, wh.GetMyID());
  EXPECT_EQ(1u, wh.GetConnectedBitmap());
  EXPECT_NEAR(0.03333f, wh.GetBeatPeriod(), 1e-6f);
  ASSERT_TRUE(wh.Init());
  EXPECT_EQ(WH_STATE_IDLE, wh.GetState());
  // A child without a link cannot step.
  wh.SetConnectMode(WH_MODE_CHILD);
  const u8 data[2] = {0, 0};
  // Stepping as a child without a link returns 0 and leaves the emulator fatal with a socket
  // error.
  EXPECT_EQ(0, wh.StepDS(data));
  EXPECT_EQ(WH_STATE_FATAL, wh.GetState());
  EXPECT_EQ(WH_ERROR_SOCKET, wh.GetErrorCode());
  // Nor a parent without its server.
  wh.SetConnectMode(WH_MODE_PARENT);
  EXPECT_EQ(0, wh.StepDS(data));
  wh.SetError(WH_ERROR_NO_ID);
  // SetError moves the state to error. Reset goes back to idle and clears the mode.
  EXPECT_EQ(WH_STATE_ERROR, wh.GetState());
  wh.Reset();
  EXPECT_EQ(WH_STATE_IDLE, wh.GetState());
  EXPECT_EQ(WH_MODE_NONE, wh.GetConnectMode());
  EXPECT_TRUE(wh.Finalize());
  EXPECT_EQ(WH_STATE_STOP, wh.GetState());
}

TEST(WHEmulator, DeletingARunningParentStopsItsThreadsWhateverItsState) {
  LoopbackSettings loopback;
  const int before = SettledThreadCount();
  {
    WHEmulator parent;
    StartParent(parent, 2, 2);
    RawUdp child;
    ASSERT_TRUE(child.SendTo(parent.GetDataPort(), {0xAD}));
    std::vector<u8> reply;
    ASSERT_TRUE(child.Receive(&reply));
    // The download layer may set the state by hand: idle says nothing of
    // the links that still run.
    parent.SetState(WH_STATE_IDLE);
  }
  // Destroying the parent joins its threads, even though its state was set to idle by hand.
  EXPECT_EQ(before, ThreadCount());
}

TEST(WHEmulator, AFullParentGivesNoIdAndAChildWithoutOneGivesUp) {
  LoopbackSettings loopback;
  WHEmulator parent;
  // Two nodes leave only id 1 for a child.
  StartParent(parent, 2, 2);  // one child at most
  RawUdp first, second;
  ASSERT_TRUE(first.SendTo(parent.GetDataPort(), {0xAD}));
  std::vector<u8> reply;
  ASSERT_TRUE(first.Receive(&reply));
  EXPECT_EQ((std::vector<u8>{0xAD, 1}), reply);
  EXPECT_FALSE(parent.GetBeacon().flags & WH_BEACON_ACCEPTING);
  ASSERT_TRUE(second.SendTo(parent.GetDataPort(), {0xAD}));
  // Its frame naming the taken id fills nothing either.
  ASSERT_TRUE(second.SendTo(parent.GetDataPort(), ChildFrame({5, 5}, 1)));
  // The first child's frame, sent after, is taken; the second child got no
  // reply by then.
  ASSERT_TRUE(first.SendTo(parent.GetDataPort(), ChildFrame({6, 6}, 1)));
  ASSERT_TRUE(WaitFor([&] { return parent.GetReceivedBitmap() == 0x2u; }));
  // Only the first child's frame filled slot 1. The second's frame, sent earlier and naming the
  // same id, left nothing.
  EXPECT_EQ((std::vector<u8>{0, 0, 6, 6, 0, 0, 0, 0}), Block(parent));
  // A timeout of 0 returns at once. The second child got no reply, so it has no id.
  EXPECT_FALSE(second.Receive(&reply, 0));
  EXPECT_EQ(1, parent.GetChildCount());
  parent.End();

  // A child whose parent never answers asks in every round, then gives up.
  RawUdp silent;
  WHEmulator child;
  ASSERT_TRUE(child.Init());
  ASSERT_TRUE(child.InitTransferBuffer(2, 2));
  // The data port now points at a socket that never answers, so every join request lands there
  // unanswered.
  LoopbackSettings::SetDataPort(silent.Port());
  WHBeacon beacon = parent.GetBeacon();
  // ChildConnect returns 0 once it gives up, leaving the child in error with no id.
  EXPECT_EQ(0, child.ChildConnect(WH_MODE_CHILD, beacon));
  EXPECT_EQ(WH_STATE_ERROR, child.GetState());
  EXPECT_EQ(WH_ERROR_NO_ID, child.GetErrorCode());
  int requests = 0;
  while (silent.Receive(&reply, 0)) requests += reply == std::vector<u8>{0xAD};
  // The child sends 11 requests before it gives up.
  EXPECT_EQ(11, requests);
  child.End();
}
