// Signals between actors: one pending signal per pair, broadcasts to all or
// to the receiver numbered n, payloads of size 0 (the pointer itself), the
// text message and sizes that do not fit, and leaving a channel.
#include "engine/scene/Channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/Recorders.h"

namespace {

// Channels only compare actors by address: stand-ins are enough.
struct Actors {
  alignas(16) char storage[8][16];
  Actor* operator[](int i) { return reinterpret_cast<Actor*>(storage[i]); }
};

// Leaves every channel the actors joined, so that tests hold in any order.
class ChannelTest : public ::testing::Test {
 protected:
  Channel* Join(int actor, const char* name, u8 flags) {
    Channel* c = Channel::Join(actors[actor], Hash(name), flags);
    if (c) joined_.push_back({name, actor});
    return c;
  }
  void TearDown() override {
    for (const auto& j : joined_) {
      Channel* c = Channel::Find(Hash(j.first.c_str()));
      if (c && c->FindMember(actors[j.second])) Channel::Leave(c, actors[j.second]);
    }
  }
  // The receivers of pending signals from sender, by actor number.
  std::vector<int> ReceiversFrom(Channel* c, int sender) {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i)
      if (c->FindSignal(actors[sender], actors[i])) out.push_back(i);
    return out;
  }

  Actors actors;
  std::vector<std::pair<std::string, int>> joined_;
};

TEST_F(ChannelTest, BroadcastQueuesOneSignalPerPair) {
  // Two actors that send and receive: a broadcast reaches only the other.
  Channel* c = Join(0, "doors", CHANNEL_SEND | CHANNEL_RECEIVE);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(Join(1, "doors", CHANNEL_SEND | CHANNEL_RECEIVE), c);
  const u32 open = 1, shut = 2;
  EXPECT_TRUE(c->Broadcast(actors[0], -1, &open, sizeof(open)));
  EXPECT_EQ(c->GetSignal(actors[0]), nullptr);
  Signal* s = c->GetSignal(actors[1]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetSender(), actors[0]);
  EXPECT_EQ(s->GetReceiver(), actors[1]);
  // A second broadcast before the first is taken queues nothing.
  EXPECT_FALSE(c->Broadcast(actors[0], -1, &shut, sizeof(shut)));
  EXPECT_FALSE(c->SendSignal(actors[0], actors[1], &shut, sizeof(shut)));
  EXPECT_EQ(c->GetSignalCount(), 1u);
  EXPECT_EQ(std::memcmp(c->GetSignal(actors[1])->GetData(), &open, sizeof(open)), 0);
  // The other direction is another pair.
  EXPECT_TRUE(c->Broadcast(actors[1], -1, &shut, sizeof(shut)));
  EXPECT_EQ(c->GetSignalCount(), 2u);

  EXPECT_TRUE(c->RemoveSignal(s));
  EXPECT_FALSE(c->RemoveSignal(s));  // no longer pending
  EXPECT_EQ(c->GetSignal(actors[1]), nullptr);
  EXPECT_TRUE(c->Broadcast(actors[0], -1, &shut, sizeof(shut)));
  EXPECT_EQ(std::memcmp(c->GetSignal(actors[1])->GetData(), &shut, sizeof(shut)), 0);
}

TEST_F(ChannelTest, GetSignalGivesTheLatestOfSeveralSenders) {
  Channel* c = Join(0, "menu", CHANNEL_RECEIVE);
  Join(1, "menu", CHANNEL_SEND);
  Join(2, "menu", CHANNEL_SEND);
  const u32 one = 1, two = 2;
  ASSERT_TRUE(c->Broadcast(actors[1], -1, &one, sizeof(one)));
  ASSERT_TRUE(c->Broadcast(actors[2], -1, &two, sizeof(two)));
  Signal* latest = c->GetSignal(actors[0]);
  ASSERT_NE(latest, nullptr);
  EXPECT_EQ(latest->GetSender(), actors[2]);
  EXPECT_EQ(c->GetSignalIndex(latest), 1);
  ASSERT_TRUE(c->RemoveSignal(latest));
  ASSERT_NE(c->GetSignal(actors[0]), nullptr);
  EXPECT_EQ(c->GetSignal(actors[0])->GetSender(), actors[1]);
  // A signal of another channel is not removed here.
  Channel* other = Join(3, "elsewhere", CHANNEL_RECEIVE);
  Join(4, "elsewhere", CHANNEL_SEND);
  ASSERT_TRUE(other->Broadcast(actors[4], -1, &one, sizeof(one)));
  EXPECT_FALSE(c->RemoveSignal(other->GetSignal(actors[3])));
  EXPECT_EQ(other->GetSignalCount(), 1u);
  EXPECT_FALSE(c->RemoveSignal(nullptr));
}

// Receivers that read without removing (an image named by the newest
// signal): a sender takes back what it said before and speaks again, and
// becomes the newest; the other senders' signals stay.
TEST_F(ChannelTest, WithdrawTakesBackOnlyTheSendersSignals) {
  Channel* c = Join(0, "frame", CHANNEL_RECEIVE);
  Join(1, "frame", CHANNEL_RECEIVE);
  Join(2, "frame", CHANNEL_SEND);
  Join(3, "frame", CHANNEL_SEND | CHANNEL_RECEIVE);
  const u32 a = 1, b = 2;
  ASSERT_TRUE(c->Broadcast(actors[2], -1, &a, sizeof(a)));
  ASSERT_TRUE(c->Broadcast(actors[3], -1, &b, sizeof(b)));
  EXPECT_EQ(c->GetSignal(actors[0])->GetSender(), actors[3]);
  // Without taking back, the first sender cannot speak again.
  EXPECT_FALSE(c->Broadcast(actors[2], -1, &b, sizeof(b)));
  EXPECT_EQ(c->Withdraw(actors[2]), 3u);  // to 0, 1 and 3
  EXPECT_EQ(c->GetSignalCount(), 2u);
  EXPECT_EQ((std::vector<int>{0, 1}), ReceiversFrom(c, 3));
  EXPECT_TRUE(ReceiversFrom(c, 2).empty());
  ASSERT_TRUE(c->Broadcast(actors[2], -1, &b, sizeof(b)));
  for (int r : {0, 1}) {
    Signal* s = c->GetSignal(actors[r]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSender(), actors[2]);
    EXPECT_EQ(std::memcmp(s->GetData(), &b, sizeof(b)), 0);
  }
  EXPECT_EQ(c->Withdraw(actors[5]), 0u);  // no member: nothing
  EXPECT_EQ(c->Withdraw(nullptr), 0u);
  EXPECT_EQ(c->GetSignalCount(), 5u);
}

TEST_F(ChannelTest, BroadcastToTheReceiverNumberedN) {
  // Members in order of joining: 0 sends and receives, 1 receives, 2 only
  // sends, 3 receives. Receivers are numbered 0 (actor 0), 1 (actor 1),
  // 2 (actor 3); the sender's own number gets nothing.
  Channel* c = Join(0, "quiz", CHANNEL_SEND | CHANNEL_RECEIVE);
  Join(1, "quiz", CHANNEL_RECEIVE);
  Join(2, "quiz", CHANNEL_SEND);
  Join(3, "quiz", CHANNEL_RECEIVE);
  struct Case {
    int sender;
    s32 n;
    std::vector<int> reached;
  };
  const Case cases[] = {
      {0, -1, {1, 3}}, {0, 0, {}},  {0, 1, {1}}, {0, 2, {3}}, {0, 3, {}},
      {2, -1, {0, 1, 3}}, {2, 0, {0}}, {2, 1, {1}}, {2, 2, {3}}, {2, -2, {}},
      {1, -1, {}},  // a receiver that may not send
  };
  const u8 payload[4] = {1, 2, 3, 4};
  for (const Case& k : cases) {
    SCOPED_TRACE("sender " + std::to_string(k.sender) + ", n " + std::to_string(k.n));
    EXPECT_EQ(c->Broadcast(actors[k.sender], k.n, payload, sizeof(payload)), !k.reached.empty());
    EXPECT_EQ(ReceiversFrom(c, k.sender), k.reached);
    c->ClearSignals();
  }
  // SendSignal only to receiving members.
  EXPECT_FALSE(c->SendSignal(actors[0], actors[2], payload, sizeof(payload)));
  EXPECT_FALSE(c->SendSignal(actors[0], actors[5], payload, sizeof(payload)));
  EXPECT_TRUE(c->SendSignal(actors[1], actors[3], payload, sizeof(payload)));
}

TEST_F(ChannelTest, PayloadsBySize) {
  Channel* c = Join(0, "payloads", CHANNEL_SEND);
  Join(1, "payloads", CHANNEL_RECEIVE);
  LogRecorder log;

  // Size 0: the data pointer itself.
  static const char kText[] = "pointer";
  ASSERT_TRUE(c->SendSignal(actors[0], actors[1], kText, 0));
  EXPECT_EQ(c->GetSignal(actors[1])->GetPointer(), kText);
  c->ClearSignals();

  // The text message of a keyboard key, and the whole payload.
  char word[] = "abc";
  SignalTextMessage message = {7, word, 3, 0};
  ASSERT_TRUE(c->Broadcast(actors[0], -1, &message, sizeof(message)));
  SignalTextMessage got;
  std::memcpy(&got, c->GetSignal(actors[1])->GetData(), sizeof(got));
  EXPECT_EQ(got.text, word);
  EXPECT_EQ(got.length, 3);
  c->ClearSignals();
  u8 full[SIGNAL_PAYLOAD_SIZE];
  for (int i = 0; i < SIGNAL_PAYLOAD_SIZE; ++i) full[i] = static_cast<u8>(i + 1);
  ASSERT_TRUE(c->SendSignal(actors[0], actors[1], full, sizeof(full)));
  EXPECT_EQ(std::memcmp(c->GetSignal(actors[1])->GetData(), full, sizeof(full)), 0);
  c->ClearSignals();

  // A short payload: the rest of the bytes are 0.
  const u16 small = 0xBEEF;
  ASSERT_TRUE(c->SendSignal(actors[0], actors[1], &small, sizeof(small)));
  const u8* data = static_cast<const u8*>(c->GetSignal(actors[1])->GetData());
  for (int i = 2; i < SIGNAL_PAYLOAD_SIZE; ++i) EXPECT_EQ(data[i], 0) << i;
  c->ClearSignals();
  EXPECT_TRUE(log.records().empty());

  // Larger than the payload: refused, nothing queued.
  u8 tooBig[SIGNAL_PAYLOAD_SIZE + 1] = {};
  EXPECT_FALSE(c->SendSignal(actors[0], actors[1], tooBig, sizeof(tooBig)));
  EXPECT_FALSE(c->Broadcast(actors[0], -1, tooBig, sizeof(tooBig)));
  EXPECT_EQ(c->GetSignalCount(), 0u);
  EXPECT_TRUE(log.Contains("a signal of 33 bytes exceeds 32 bytes", 'W'));
}

TEST_F(ChannelTest, LeavingDropsTheLeaversSignals) {
  Channel* c = Join(0, "pond", CHANNEL_SEND | CHANNEL_RECEIVE);
  Join(1, "pond", CHANNEL_SEND | CHANNEL_RECEIVE);
  Join(2, "pond", CHANNEL_SEND | CHANNEL_RECEIVE);
  const u32 ping = 5;
  ASSERT_TRUE(c->Broadcast(actors[1], -1, &ping, sizeof(ping)));  // to 0 and 2
  ASSERT_TRUE(c->Broadcast(actors[2], -1, &ping, sizeof(ping)));  // to 0 and 1
  ASSERT_TRUE(c->SendSignal(actors[0], actors[2], &ping, sizeof(ping)));
  ASSERT_EQ(c->GetSignalCount(), 5u);

  Channel::Leave(c, actors[1]);
  EXPECT_EQ(c->FindMember(actors[1]), 0);
  EXPECT_EQ(c->GetMemberCount(), 2u);
  // Left: 2's signal to 0 and 0's to 2, each still found and removable.
  EXPECT_EQ(c->GetSignalCount(), 2u);
  EXPECT_EQ(ReceiversFrom(c, 1), std::vector<int>{});
  Signal* toTwo = c->GetSignal(actors[2]);
  ASSERT_NE(toTwo, nullptr);
  EXPECT_EQ(toTwo->GetSender(), actors[0]);
  EXPECT_TRUE(c->RemoveSignal(toTwo));
  EXPECT_EQ(c->GetSignal(actors[2]), nullptr);
  ASSERT_NE(c->GetSignal(actors[0]), nullptr);
  EXPECT_EQ(c->GetSignal(actors[0])->GetSender(), actors[2]);
  EXPECT_EQ(c->GetSignalCount(), 1u);
  // A new actor at the leaver's address receives nothing old.
  ASSERT_EQ(Join(1, "pond", CHANNEL_RECEIVE), c);
  EXPECT_EQ(c->GetSignal(actors[1]), nullptr);
  EXPECT_TRUE(c->Broadcast(actors[2], -1, &ping, sizeof(ping)));
  EXPECT_EQ(ReceiversFrom(c, 2), (std::vector<int>{0, 1}));

  // The last member takes the channel and its signals along; a later join
  // of the name makes a fresh channel.
  const u32 before = Channel::GetCount();
  Channel::Leave(c, actors[0]);
  Channel::Leave(c, actors[2]);
  Channel::Leave(c, actors[1]);
  EXPECT_EQ(Channel::Find(Hash("pond")), nullptr);
  EXPECT_EQ(Channel::GetCount(), before - 1);
  Channel* fresh = Join(3, "pond", CHANNEL_RECEIVE);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetSignalCount(), 0u);
  EXPECT_EQ(fresh->GetMemberCount(), 1u);
  Channel::Leave(nullptr, actors[3]);  // nothing
}

TEST_F(ChannelTest, JoinRefusesNoNameAndSecondMembership) {
  EXPECT_EQ(Join(0, "", CHANNEL_SEND), nullptr);
  EXPECT_EQ(Channel::Join(nullptr, Hash("lonely"), CHANNEL_SEND), nullptr);
  Channel* c = Join(0, "twice", CHANNEL_SEND);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Join(0, "twice", CHANNEL_RECEIVE), nullptr);
  EXPECT_EQ(c->FindMember(actors[0]), CHANNEL_SEND);
  EXPECT_EQ(c->GetMemberCount(), 1u);
  // Names are found by hash, case folded.
  EXPECT_EQ(Join(1, "TWICE", CHANNEL_RECEIVE), c);
}

TEST_F(ChannelTest, PurgeKeepsSignalsBetweenMembers) {
  Channel* c = Join(0, "purge", CHANNEL_SEND);
  Join(1, "purge", CHANNEL_RECEIVE);
  const u32 v = 1;
  ASSERT_TRUE(c->Broadcast(actors[0], -1, &v, sizeof(v)));
  Channel::PurgeAll();
  EXPECT_EQ(Channel::Find(Hash("purge")), c);
  EXPECT_EQ(c->GetSignalCount(), 1u);
}

}  // namespace
