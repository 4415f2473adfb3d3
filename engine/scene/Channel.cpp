#include "engine/scene/Channel.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Log.h"

// One member: the actor, what it may do, and the pending signals addressed
// to it in the order they were queued.
struct ChannelMember {
  Actor* actor;
  u8 flags;
  Signal* inHead;
  Signal* inTail;
};

// The process-wide list of channels and the spare signals kept for reuse.
struct ChannelList {
  Channel* head = nullptr;
  Channel* tail = nullptr;
  u32 count = 0;
  Signal* spare = nullptr;  // linked through m_next

  ~ChannelList() {
    for (Channel* c = head; c; c = c->m_next) {
      for (Signal* s = c->m_signalHead; s;) {
        Signal* next = s->m_next;
        std::free(s);
        s = next;
      }
      c->m_signalHead = c->m_signalTail = nullptr;
      c->m_signalCount = 0;
    }
    while (head) Destroy(head);
    while (spare) {
      Signal* next = spare->m_next;
      std::free(spare);
      spare = next;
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
    if (spare) {
      Signal* s = spare;
      spare = s->m_next;
      return s;
    }
    void* block = std::malloc(sizeof(Signal));
    return block ? new (block) Signal : nullptr;
  }

  void FreeSignal(Signal* s) {
    s->m_to = nullptr;  // no longer pending anywhere
    s->m_next = spare;
    spare = s;
  }
};

namespace {
ChannelList& Channels() {
  static ChannelList list;
  return list;
}
}  // namespace

const void* Signal::GetPointer() const {
  const void* p;
  std::memcpy(&p, m_data, sizeof(p));
  return p;
}

Channel::Channel(const Hash& name) { m_name.Copy(name); }

Channel::~Channel() {
  ClearSignals();
  for (u32 i = 0; i < m_memberCount; ++i) delete m_members[i];
  std::free(m_members);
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
  if (channel && channel->MemberOf(actor)) return nullptr;
  const bool created = !channel;
  if (created) {
    channel = new (std::nothrow) Channel(name);
    if (!channel) return nullptr;
    Channels().Append(channel);
  }
  if (channel->m_memberCount == channel->m_memberCapacity) {
    const u32 capacity = channel->m_memberCapacity ? channel->m_memberCapacity * 2 : 8;
    void* grown = std::realloc(channel->m_members, capacity * sizeof(ChannelMember*));
    if (!grown) {
      if (created) Channels().Destroy(channel);
      return nullptr;
    }
    channel->m_members = static_cast<ChannelMember**>(grown);
    channel->m_memberCapacity = capacity;
  }
  ChannelMember* member = new (std::nothrow) ChannelMember{actor, flags, nullptr, nullptr};
  if (!member) {
    if (created) Channels().Destroy(channel);
    return nullptr;
  }
  channel->m_members[channel->m_memberCount++] = member;
  return channel;
}

void Channel::Leave(Channel* channel, Actor* actor) {
  if (!channel) return;
  ChannelMember* member = channel->MemberOf(actor);
  if (!member) return;
  channel->RemoveMember(member);
  if (channel->m_memberCount == 0) Channels().Destroy(channel);
}

void Channel::RemoveMember(ChannelMember* member) {
  // Every signal from or to the member goes with it.
  for (Signal* s = m_signalHead; s;) {
    Signal* next = s->m_next;
    if (s->m_to == member || s->m_sender == member->actor) RemoveSignal(s);
    s = next;
  }
  u32 i = 0;
  while (m_members[i] != member) ++i;
  std::memmove(m_members + i, m_members + i + 1, (m_memberCount - i - 1) * sizeof(ChannelMember*));
  --m_memberCount;
  delete member;
}

void Channel::PurgeAll() {
  ChannelList& list = Channels();
  for (Channel* c = list.head; c;) {
    Channel* next = c->m_next;
    if (c->m_memberCount == 0) {
      list.Destroy(c);
    } else {
      for (Signal* s = c->m_signalHead; s;) {
        Signal* following = s->m_next;
        const ChannelMember* from = c->MemberOf(s->m_sender);
        const ChannelMember* to = c->MemberOf(s->m_receiver);
        if (!from || !(from->flags & CHANNEL_SEND) || !to || !(to->flags & CHANNEL_RECEIVE))
          c->RemoveSignal(s);
        s = following;
      }
    }
    c = next;
  }
}

ChannelMember* Channel::MemberOf(const Actor* actor) const {
  for (u32 i = 0; i < m_memberCount; ++i)
    if (m_members[i]->actor == actor) return m_members[i];
  return nullptr;
}

u8 Channel::FindMember(const Actor* actor) const {
  const ChannelMember* member = MemberOf(actor);
  return member ? member->flags : 0;
}

bool Channel::SendSignal(Actor* sender, Actor* receiver, const void* data, size_t size) {
  if (size > SIGNAL_PAYLOAD_SIZE) {
    LogWarning(LOG_ENGINE, "Channel %s: a signal of %u bytes exceeds %d bytes, not sent",
               m_name.GetName(), static_cast<u32>(size), SIGNAL_PAYLOAD_SIZE);
    return false;
  }
  ChannelMember* to = MemberOf(receiver);
  if (!to || !(to->flags & CHANNEL_RECEIVE)) return false;
  return Queue(sender, to, data, size);
}

bool Channel::Broadcast(Actor* sender, s32 n, const void* data, size_t size) {
  if (size > SIGNAL_PAYLOAD_SIZE) {
    LogWarning(LOG_ENGINE, "Channel %s: a signal of %u bytes exceeds %d bytes, not sent",
               m_name.GetName(), static_cast<u32>(size), SIGNAL_PAYLOAD_SIZE);
    return false;
  }
  const ChannelMember* from = MemberOf(sender);
  if (!from || !(from->flags & CHANNEL_SEND)) return false;
  bool queued = false;
  s32 number = 0;
  for (u32 i = 0; i < m_memberCount; ++i) {
    ChannelMember* to = m_members[i];
    if (!(to->flags & CHANNEL_RECEIVE)) continue;
    if (to != from && (n == -1 || n == number)) queued |= Queue(sender, to, data, size);
    ++number;
  }
  return queued;
}

bool Channel::Queue(Actor* sender, ChannelMember* to, const void* data, size_t size) {
  for (const Signal* s = to->inHead; s; s = s->m_nextIn)
    if (s->m_sender == sender) return false;  // one pending signal per pair
  if (size > 0 && !data) {
    LogWarning(LOG_ENGINE, "Channel %s: a signal of %u bytes without data, not sent",
               m_name.GetName(), static_cast<u32>(size));
    return false;
  }
  Signal* s = Channels().NewSignal();
  if (!s) return false;
  s->m_sender = sender;
  s->m_receiver = to->actor;
  std::memset(s->m_data, 0, sizeof(s->m_data));
  if (size == 0)
    std::memcpy(s->m_data, &data, sizeof(data));
  else
    std::memcpy(s->m_data, data, size);
  s->m_to = to;
  s->m_next = nullptr;
  s->m_prev = m_signalTail;
  if (m_signalTail)
    m_signalTail->m_next = s;
  else
    m_signalHead = s;
  m_signalTail = s;
  s->m_nextIn = nullptr;
  s->m_prevIn = to->inTail;
  if (to->inTail)
    to->inTail->m_nextIn = s;
  else
    to->inHead = s;
  to->inTail = s;
  ++m_signalCount;
  return true;
}

Signal* Channel::GetSignal(const Actor* receiver) const {
  const ChannelMember* to = MemberOf(receiver);
  return to ? to->inTail : nullptr;
}

Signal* Channel::FindSignal(const Actor* sender, const Actor* receiver) const {
  const ChannelMember* to = MemberOf(receiver);
  if (!to) return nullptr;
  for (Signal* s = to->inHead; s; s = s->m_nextIn)
    if (s->m_sender == sender) return s;
  return nullptr;
}

s32 Channel::GetSignalIndex(const Signal* signal) const {
  s32 index = 0;
  for (const Signal* s = m_signalHead; s; s = s->m_next, ++index)
    if (s == signal) return index;
  return -1;
}

bool Channel::RemoveSignal(Signal* signal) {
  // A pending signal points at a member of its channel; a freed one at none.
  if (!signal || !signal->m_to) return false;
  bool here = false;
  for (u32 i = 0; i < m_memberCount && !here; ++i) here = m_members[i] == signal->m_to;
  if (!here) return false;
  Unlink(signal);
  Channels().FreeSignal(signal);
  return true;
}

void Channel::Unlink(Signal* s) {
  if (s->m_prev)
    s->m_prev->m_next = s->m_next;
  else
    m_signalHead = s->m_next;
  if (s->m_next)
    s->m_next->m_prev = s->m_prev;
  else
    m_signalTail = s->m_prev;
  ChannelMember* to = s->m_to;
  if (s->m_prevIn)
    s->m_prevIn->m_nextIn = s->m_nextIn;
  else
    to->inHead = s->m_nextIn;
  if (s->m_nextIn)
    s->m_nextIn->m_prevIn = s->m_prevIn;
  else
    to->inTail = s->m_prevIn;
  --m_signalCount;
}

void Channel::ClearSignals() {
  while (m_signalHead) {
    Signal* s = m_signalHead;
    Unlink(s);
    Channels().FreeSignal(s);
  }
}
