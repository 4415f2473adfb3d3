/*
 * Keeps all channels in one doubly linked process-wide list. Each channel holds its members in two
 * parallel arrays, the records and a bare actor array for the linear searches, and each receiver's
 * pending signals in its own doubly linked list. Signals come from malloc'd blocks of 64; freed
 * ones go to one spare list shared by all channels, and no block is freed before the list itself
 * is destroyed. SendSignal and Broadcast go through Queue, and removals go through Unlink, which
 * keeps m_signalCount and the receiver's head and tail in step.
 */
#include "engine/scene/Channel.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Log.h"

namespace {
// Signals are made in blocks of kSignalsPerBlock, kept together for the
// cache; freed ones wait for reuse in the channels' spare list. All
// constant-initialised, so they need no construction; the
// channel list frees the blocks when the library unloads.
constexpr int kSignalsPerBlock = 64;
struct SignalBlock {
  SignalBlock* next;
  Signal signals[kSignalsPerBlock];
};

// Copies size bytes (1 to 32) with fixed-size moves.
inline void CopyPayload(u8* dst, const void* data, size_t size) {
  const u8* src = static_cast<const u8*>(data);
  // Two overlapping fixed-size copies cover every size in a range. For 20 bytes it copies 0..15
  // and 4..19; for 5 bytes it copies 0..3 and 1..4. Sizes 1 to 3 go byte by byte.
  if (size >= 16) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + size - 16, src + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + size - 8, src + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + size - 4, src + size - 4, 4);
  } else {
    for (size_t i = 0; i < size; ++i) dst[i] = src[i];
  }
}
}  // namespace

// The process-wide list of channels, the blocks their signals come from and
// the serial number of the next signal.
struct ChannelList {
  Channel* head = nullptr;
  Channel* tail = nullptr;
  u32 count = 0;
  SignalBlock* blocks = nullptr;
  u64 nextSerial = 0;

  ~ChannelList() {
    while (head) Destroy(head);
    Channel::s_spareSignals = nullptr;
    while (SignalBlock* block = blocks) {
      blocks = block->next;
      std::free(block);
    }
  }

  void Append(Channel* c) {
    c->m_prev = tail;
    c->m_next = nullptr;
    if (tail)
      tail->m_next = c;
    else
      head = c;
    tail = c;
    ++count;
  }

  void Destroy(Channel* c) {
    if (c->m_prev)
      c->m_prev->m_next = c->m_next;
    else
      head = c->m_next;
    if (c->m_next)
      c->m_next->m_prev = c->m_prev;
    else
      tail = c->m_prev;
    --count;
    delete c;
  }

  Signal* NewSignal() {
    if (!Channel::s_spareSignals) {
      void* memory = std::malloc(sizeof(SignalBlock));
      if (!memory) return nullptr;
      SignalBlock* block = new (memory) SignalBlock;
      block->next = blocks;
      blocks = block;
      // Pushing from the last slot down leaves signals[0] at the top of the spare list, so a block
      // is handed out in array order.
      for (int i = kSignalsPerBlock - 1; i >= 0; --i) {
        block->signals[i].m_channel = nullptr;
        block->signals[i].m_next = Channel::s_spareSignals;
        Channel::s_spareSignals = &block->signals[i];
      }
    }
    Signal* s = Channel::s_spareSignals;
    Channel::s_spareSignals = s->m_next;
    return s;
  }

  static void FreeSignal(Signal* s) {
    s->m_channel = nullptr;  // no longer pending anywhere
    s->m_next = Channel::s_spareSignals;
    Channel::s_spareSignals = s;
  }
};

Signal* Channel::s_spareSignals = nullptr;

namespace {
ChannelList& Channels() {
  static ChannelList list;
  return list;
}

void WarnTooLarge(const Hash& name, size_t size) {
  LogWarning(LOG_ENGINE, "Channel %s: a signal of %u bytes exceeds %d bytes, not sent",
             name.GetName(), static_cast<u32>(size), SIGNAL_PAYLOAD_SIZE);
}
}  // namespace

const void* Signal::GetPointer() const {
  const void* p;
  // Reads back the pointer that Queue copied into the first bytes for a size-0 send.
  std::memcpy(&p, m_data, sizeof(p));
  return p;
}


Channel::Channel(const Hash& name) { m_name.Copy(name); }

Channel::~Channel() {
  // Pending signals go back to the spare list before the arrays are freed; the signals themselves
  // stay in their blocks.
  for (u32 i = 0; i < m_memberCount; ++i) FreeInbox(&m_members[i]);
  std::free(m_members);
  std::free(m_actors);
}

Channel* Channel::Find(const Hash& name) {
  if (name.IsEmpty()) return nullptr;
  for (Channel* c = Channels().head; c; c = c->m_next)
    if (c->m_name.GetHash() == name.GetHash()) return c;
  return nullptr;
}

u32 Channel::GetCount() { return Channels().count; }

Channel* Channel::Join(Actor* actor, const Hash& name, u8 flags) {
  if (!actor || name.IsEmpty()) return nullptr;
  Channel* channel = Find(name);
  // A second join by an existing member is refused, not merged; AddMemberFlags changes an existing
  // membership.
  if (channel && channel->MemberOf(actor)) return nullptr;
  const bool created = !channel;
  if (created) {
    channel = new (std::nothrow) Channel(name);
    if (!channel) return nullptr;
    Channels().Append(channel);
  }
  if (channel->m_memberCount == channel->m_memberCapacity) {
    // Capacity starts at 8 and doubles (8, 16, 32). The member array is stored as soon as its
    // realloc succeeds, since the old block may already be gone. The actor array grows only after
    // that.
    const u32 capacity = channel->m_memberCapacity ? channel->m_memberCapacity * 2 : 8;
    void* members = std::realloc(channel->m_members, capacity * sizeof(ChannelMember));
    if (members) channel->m_members = static_cast<ChannelMember*>(members);
    void* actors = members ? std::realloc(channel->m_actors, capacity * sizeof(Actor*)) : nullptr;
    if (!actors) {
      // A channel made by this call is destroyed again, so a failed first join leaves no
      // memberless channel behind.
      if (created) Channels().Destroy(channel);
      return nullptr;
    }
    channel->m_actors = static_cast<Actor**>(actors);
    channel->m_memberCapacity = capacity;
  }
  channel->m_actors[channel->m_memberCount] = actor;
  channel->m_members[channel->m_memberCount++] = ChannelMember{actor, flags, nullptr, nullptr};
  return channel;
}

void Channel::Leave(Channel* channel, Actor* actor) {
  if (!channel) return;
  const s32 i = channel->IndexOf(actor);
  if (i < 0) return;
  channel->RemoveMember(static_cast<u32>(i));
  // The last member's leaving destroys the channel, so the caller's pointer is dangling
  // afterwards.
  if (channel->m_memberCount == 0) Channels().Destroy(channel);
}

void Channel::RemoveMember(u32 index) {
  // Every signal from or to the member goes with it.
  FreeInbox(&m_members[index]);
  const Actor* leaver = m_actors[index];
  for (u32 i = 0; i < m_memberCount; ++i) {
    // Signals the leaver sent to other members are removed. next is read first because
    // RemoveSignal relinks s onto the spare list.
    for (Signal* s = m_members[i].inHead; s;) {
      Signal* next = s->m_next;
      if (s->m_sender == leaver) RemoveSignal(s);
      s = next;
    }
  }
  // after counts the members behind the leaver: with 5 members and index 1, 3 records move down.
  const size_t after = m_memberCount - index - 1;
  std::memmove(m_members + index, m_members + index + 1, after * sizeof(ChannelMember));
  std::memmove(m_actors + index, m_actors + index + 1, after * sizeof(Actor*));
  --m_memberCount;
  // The members after it moved down one place.
  for (u32 i = index; i < m_memberCount; ++i)
    for (Signal* s = m_members[i].inHead; s; s = s->m_next) s->m_to = i;
}

void Channel::PurgeAll() {
  ChannelList& list = Channels();
  for (Channel* c = list.head; c;) {
    Channel* next = c->m_next;
    if (c->m_memberCount == 0) {
      list.Destroy(c);
    } else {
      for (u32 i = 0; i < c->m_memberCount; ++i) {
        ChannelMember* to = &c->m_members[i];
        // A member that no longer receives loses its whole inbox.
        if (!(to->flags & CHANNEL_RECEIVE)) {
          c->FreeInbox(to);
          continue;
        }
        for (Signal* s = to->inHead; s;) {
          Signal* following = s->m_next;
          const ChannelMember* from = c->MemberOf(s->m_sender);
          // A signal stays only while its sender is still a member with CHANNEL_SEND.
          if (!from || !(from->flags & CHANNEL_SEND)) c->RemoveSignal(s);
          s = following;
        }
      }
    }
    c = next;
  }
}

u8 Channel::FindMember(const Actor* actor) const {
  const ChannelMember* member = MemberOf(actor);
  return member ? member->flags : 0;
}

inline bool Channel::Queue(Actor* sender, u32 index, const void* data, size_t size) {
  ChannelMember* to = &m_members[index];
  for (const Signal* s = to->inHead; s; s = s->m_next)
    if (s->m_sender == sender) return false;  // one pending signal per pair
  // A positive size needs data to copy. Size 0 with null data is accepted and stores a null
  // pointer.
  if (size > 0 && !data) {
    LogWarning(LOG_ENGINE, "Channel %s: a signal of %u bytes without data, not sent",
               m_name.GetName(), static_cast<u32>(size));
    return false;
  }
  Signal* s = Channels().NewSignal();
  if (!s) return false;
  s->m_sender = sender;
  s->m_receiver = to->actor;
  // Zeroing first keeps the bytes past size at 0, as GetData promises.
  std::memset(s->m_data, 0, sizeof(s->m_data));
  s->m_size = static_cast<u32>(size);
  if (size == 0)
    std::memcpy(s->m_data, &data, sizeof(data));
  else
    CopyPayload(s->m_data, data, size);
  s->m_to = index;
  s->m_channel = this;
  s->m_serial = Channels().nextSerial++;
  s->m_next = nullptr;
  s->m_prev = to->inTail;
  if (to->inTail)
    to->inTail->m_next = s;
  else
    to->inHead = s;
  to->inTail = s;
  ++m_signalCount;
  return true;
}

bool Channel::SendSignal(Actor* sender, Actor* receiver, const void* data, size_t size) {
  if (size > SIGNAL_PAYLOAD_SIZE) {
    WarnTooLarge(m_name, size);
    return false;
  }
  // Only the receiver's membership and CHANNEL_RECEIVE are checked here; the sender need not be a
  // member.
  const s32 to = IndexOf(receiver);
  if (to < 0 || !(m_members[to].flags & CHANNEL_RECEIVE)) return false;
  return Queue(sender, static_cast<u32>(to), data, size);
}

bool Channel::Broadcast(Actor* sender, s32 n, const void* data, size_t size) {
  if (size > SIGNAL_PAYLOAD_SIZE) {
    WarnTooLarge(m_name, size);
    return false;
  }
  const s32 from = IndexOf(sender);
  if (from < 0 || !(m_members[from].flags & CHANNEL_SEND)) return false;
  bool queued = false;
  s32 number = 0;
  for (u32 i = 0; i < m_memberCount; ++i) {
    if (!(m_members[i].flags & CHANNEL_RECEIVE)) continue;
    // number counts every receiving member, including the sender when it receives. Example: A
    // sends and A, B and C all receive. Then n = 1 reaches B, n = 2 reaches C, and n = 0 names A
    // itself and queues nothing. A refused pair does not stop the loop.
    if (i != static_cast<u32>(from) && (n == -1 || n == number))
      queued |= Queue(sender, i, data, size);
    ++number;
  }
  return queued;
}


Signal* Channel::FindSignal(const Actor* sender, const Actor* receiver) const {
  const ChannelMember* to = MemberOf(receiver);
  if (!to) return nullptr;
  for (Signal* s = to->inHead; s; s = s->m_next)
    if (s->m_sender == sender) return s;
  return nullptr;
}

u32 Channel::Withdraw(const Actor* sender) {
  u32 taken = 0;
  for (u32 i = 0; i < m_memberCount; ++i) {
    for (Signal* s = m_members[i].inHead; s;) {
      Signal* next = s->m_next;
      if (s->m_sender == sender && RemoveSignal(s)) ++taken;
      s = next;
    }
  }
  return taken;
}

s32 Channel::GetSignalIndex(const Signal* signal) const {
  if (!signal || signal->m_channel != this) return -1;
  // Pending signals queued before it, over every receiver.
  s32 index = 0;
  // Example: pending serials 3, 5 and 9, over any receivers, give index 2 for serial 9 and 0 for
  // serial 3.
  for (u32 i = 0; i < m_memberCount; ++i)
    for (const Signal* s = m_members[i].inHead; s; s = s->m_next)
      if (s->m_serial < signal->m_serial) ++index;
  return index;
}



void Channel::FreeInbox(ChannelMember* member) {
  while (Signal* s = member->inHead) {
    // Unlink comes first because it reads m_next and m_to, and FreeSignal overwrites m_next.
    Unlink(s);
    ChannelList::FreeSignal(s);
  }
}

void Channel::ClearSignals() {
  for (u32 i = 0; i < m_memberCount; ++i) FreeInbox(&m_members[i]);
}
