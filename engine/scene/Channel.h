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
struct ChannelMember;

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

 private:
  friend class Channel;
  friend struct ChannelList;
  Actor* m_sender;
  Actor* m_receiver;
  alignas(8) u8 m_data[SIGNAL_PAYLOAD_SIZE];
  Signal* m_next;  // in the channel's pending list
  Signal* m_prev;
  Signal* m_nextIn;  // among the pending signals of the same receiver
  Signal* m_prevIn;
  ChannelMember* m_to;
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
  Signal* GetSignal(const Actor* receiver) const;
  // The pending signal from sender to receiver, or null.
  Signal* FindSignal(const Actor* sender, const Actor* receiver) const;
  // Position of the signal in the pending list (oldest 0), -1 when absent.
  s32 GetSignalIndex(const Signal* signal) const;
  // Unlinks and frees a pending signal of this channel; false when the
  // signal is not pending here.
  bool RemoveSignal(Signal* signal);
  // Frees every pending signal.
  void ClearSignals();

 private:
  explicit Channel(const Hash& name);
  ~Channel();
  friend struct ChannelList;

  ChannelMember* MemberOf(const Actor* actor) const;
  bool Queue(Actor* sender, ChannelMember* to, const void* data, size_t size);
  void Unlink(Signal* signal);
  void RemoveMember(ChannelMember* member);

  Hash m_name;
  Signal* m_signalHead = nullptr;
  Signal* m_signalTail = nullptr;
  u32 m_signalCount = 0;
  ChannelMember** m_members = nullptr;  // in order of joining
  u32 m_memberCount = 0;
  u32 m_memberCapacity = 0;
  Channel* m_next = nullptr;
  Channel* m_prev = nullptr;
};
