#pragma once
// Named channels through which actors send each other small signals.
//
// An actor joins a channel by name as a sender, a receiver or both. A sender
// broadcasts a signal to the channel's receivers; a receiver looks for the
// signal addressed to it, reads its payload and removes it. At most one
// signal per (sender, receiver) pair is pending. A channel exists from the
// first join of its name until its last member leaves; a leaving actor takes
// every signal from or to it along, so nothing is left for an actor that
// later lives at the same address.
//
// The channels live in one process-wide list, made on first use and freed
// with everything in it when the library unloads. GUI thread only.
#include <cstddef>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Actor;
class Channel;
class Signal;

// A channel's record of one member: the actor, what it may do, and the
// pending signals addressed to it in the order they were queued (the newest
// at the tail). Only the channel uses it.
struct ChannelMember {
  Actor* actor;
  u8 flags;
  Signal* inHead;
  Signal* inTail;
};

enum : u8 {
  CHANNEL_SEND = 0x1,
  CHANNEL_RECEIVE = 0x2
};

// Bytes a signal carries; larger payloads are refused.
enum { SIGNAL_PAYLOAD_SIZE = 32 };

// The payload of a text key's signal: a tag word the receiver ignores, the
// text (length + 1 bytes, made with new[]; the receiver takes it over), its
// length and an owner flag.
struct SignalTextMessage {
  u32 tag;
  char* text;
  u8 length;
  u8 owner;
};
static_assert(sizeof(SignalTextMessage) <= SIGNAL_PAYLOAD_SIZE,
              "a text message fits a signal's payload");
static_assert(sizeof(void*) <= SIGNAL_PAYLOAD_SIZE, "a pointer fits a signal's payload");

class Signal {
 public:
  Actor* GetSender() const { return m_sender; }
  Actor* GetReceiver() const { return m_receiver; }
  // The payload: a copy of the data sent, or, when it was sent with size 0,
  // the data pointer itself in the first bytes. Unused bytes are 0.
  const void* GetData() const { return m_data; }
  // The data pointer of a signal sent with size 0.
  const void* GetPointer() const;
  // The payload's size as sent (0: the pointer form), so a receiver can
  // refuse a signal of another kind than it reads.
  u32 GetSize() const { return m_size; }

 private:
  friend class Channel;
  friend struct ChannelList;
  Actor* m_sender;
  Actor* m_receiver;
  alignas(8) u8 m_data[SIGNAL_PAYLOAD_SIZE];
  u32 m_size;           // bytes sent, 0 for the pointer form
  Signal* m_next;       // among the pending signals of the same receiver
  Signal* m_prev;
  u32 m_to;             // index of the receiver's membership
  Channel* m_channel;   // null once freed
  u64 m_serial;         // order of queueing over all channels
};

class Channel {
 public:
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Adds the actor to the channel of that name with the flags (CHANNEL_SEND,
  // CHANNEL_RECEIVE), creating the channel on the first join of the name.
  // Null when the name is empty, the actor is null or already a member.
  static Channel* Join(Actor* actor, const Hash& name, u8 flags);
  // Removes the actor's membership and drops every signal from or to it; the
  // channel is destroyed with its last member. Null channel: nothing.
  static void Leave(Channel* channel, Actor* actor);
  // Destroys every channel without members and drops, in the others, every
  // signal whose sender may no longer send or receiver no longer receive.
  static void PurgeAll();
  // The channel of that name, or null.
  static Channel* Find(const Hash& name);
  // Number of channels.
  static u32 GetCount();

  const Hash& GetName() const { return m_name; }
  u32 GetMemberCount() const { return m_memberCount; }
  u32 GetSignalCount() const { return m_signalCount; }
  bool IsEmpty() const { return m_memberCount == 0; }
  // The actor's flags in this channel, 0 when it is no member.
  u8 FindMember(const Actor* actor) const;
  // Adds flags (CHANNEL_SEND, CHANNEL_RECEIVE) to the actor's membership;
  // false when it is no member.
  bool AddMemberFlags(const Actor* actor, u8 flags) {
    ChannelMember* member = MemberOf(actor);
    if (!member) return false;
    member->flags = static_cast<u8>(member->flags | flags);
    return true;
  }

  // Queues one signal when the receiver is a receiving member and nothing
  // from this sender to it is pending. size 0 sends the data pointer itself;
  // a size above SIGNAL_PAYLOAD_SIZE is refused with a warning. True when
  // queued.
  bool SendSignal(Actor* sender, Actor* receiver, const void* data, size_t size);
  // From a sending member to the receiving members other than itself: all
  // of them (n = -1) or the one numbered n, counting receivers in order of
  // joining from 0 (the sender counts when it receives). True when at least
  // one signal was queued.
  bool Broadcast(Actor* sender, s32 n, const void* data, size_t size);
  // The most recently queued pending signal addressed to the actor, or null.
  Signal* GetSignal(const Actor* receiver) const {
    const ChannelMember* to = MemberOf(receiver);
    return to ? to->inTail : nullptr;
  }
  // The pending signal from sender to receiver, or null.
  Signal* FindSignal(const Actor* sender, const Actor* receiver) const;
  // Takes back every pending signal the sender queued (a sender whose last
  // word replaces what it said before, to receivers that read without
  // removing); the number taken back.
  u32 Withdraw(const Actor* sender);
  // Position of the signal in the pending list (oldest 0), -1 when absent.
  s32 GetSignalIndex(const Signal* signal) const;
  // Unlinks and frees a pending signal of this channel; false when the
  // signal is not pending here.
  bool RemoveSignal(Signal* signal) {
    // A pending signal names its channel; a freed one names none. Freed
    // signals stay in the spare list, so a stale pointer is safe to test.
    if (!signal || signal->m_channel != this) return false;
    Unlink(signal);
    signal->m_channel = nullptr;
    signal->m_next = s_spareSignals;
    s_spareSignals = signal;
    return true;
  }
  // Frees every pending signal.
  void ClearSignals();

 private:
  explicit Channel(const Hash& name);
  ~Channel();
  friend struct ChannelList;

  // Index of the actor's membership, or -1.
  s32 IndexOf(const Actor* actor) const {
    for (u32 i = 0; i < m_memberCount; ++i)
      if (m_actors[i] == actor) return static_cast<s32>(i);
    return -1;
  }
  ChannelMember* MemberOf(const Actor* actor) const {
    const s32 i = IndexOf(actor);
    return i < 0 ? nullptr : &m_members[i];
  }
  bool Queue(Actor* sender, u32 to, const void* data, size_t size);
  void Unlink(Signal* s) {
    ChannelMember* to = &m_members[s->m_to];
    if (s->m_prev)
      s->m_prev->m_next = s->m_next;
    else
      to->inHead = s->m_next;
    if (s->m_next)
      s->m_next->m_prev = s->m_prev;
    else
      to->inTail = s->m_prev;
    --m_signalCount;
  }
  // Freed signals kept for reuse, linked through m_next (constant-initialised).
  static Signal* s_spareSignals;
  void FreeInbox(ChannelMember* member);
  void RemoveMember(u32 index);

  Hash m_name;
  u32 m_signalCount = 0;
  ChannelMember* m_members = nullptr;   // in order of joining
  Actor** m_actors = nullptr;            // their actors, searched first
  u32 m_memberCount = 0;
  u32 m_memberCapacity = 0;
  Channel* m_next = nullptr;
  Channel* m_prev = nullptr;
};
