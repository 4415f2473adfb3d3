// Signals between actors: on 100 channels of 10 members (each sends and
// receives), one member per channel broadcasts a 16-byte payload, then each
// of the other nine takes its signal (GetSignal), reads it and removes it.
// The baseline moves the same 900 payloads (with sender and receiver)
// through one std::deque per channel, pushed at the back and popped at the
// front, reading the same word. Both report the sum of the words read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/scene/Channel.h"

namespace {

constexpr int kChannels = 100;
constexpr int kMembers = 10;

struct Payload {
  u32 words[4];
};

struct Message {
  Actor* sender;
  Actor* receiver;
  Payload payload;
};

// Addresses that stand for actors (channels never look inside).
struct Cast {
  std::vector<u64> storage = std::vector<u64>(static_cast<size_t>(kChannels) * kMembers);
  Actor* operator()(int channel, int member) {
    return reinterpret_cast<Actor*>(&storage[static_cast<size_t>(channel) * kMembers +
                                             static_cast<size_t>(member)]);
  }
};

}  // namespace

static void BM_ChannelBroadcastReceive(benchmark::State& state) {
  Cast actors;
  std::vector<Channel*> channels;
  for (int c = 0; c < kChannels; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "bench%03d", c);
    Channel* channel = nullptr;
    for (int m = 0; m < kMembers; ++m)
      channel = Channel::Join(actors(c, m), Hash(name), CHANNEL_SEND | CHANNEL_RECEIVE);
    channels.push_back(channel);
  }
  Payload payload = {{1, 2, 3, 4}};
  int turn = 0;
  u64 sum = 0;
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      Channel* channel = channels[static_cast<size_t>(c)];
      channel->Broadcast(actors(c, turn), -1, &payload, sizeof(payload));
      for (int m = 0; m < kMembers; ++m) {
        Signal* s = channel->GetSignal(actors(c, m));
        if (!s) continue;
        u32 word;
        std::memcpy(&word, s->GetData(), sizeof(word));
        sum += word;
        channel->RemoveSignal(s);
      }
    }
    if (++turn == kMembers) turn = 0;
    ++payload.words[0];
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kChannels * (kMembers - 1));
  for (int c = 0; c < kChannels; ++c)
    for (int m = 0; m < kMembers; ++m) Channel::Leave(channels[static_cast<size_t>(c)], actors(c, m));
}
BENCHMARK(BM_ChannelBroadcastReceive);

static void BM_DequePushPop(benchmark::State& state) {
  Cast actors;
  std::vector<std::deque<Message>> queues(kChannels);
  Payload payload = {{1, 2, 3, 4}};
  int turn = 0;
  u64 sum = 0;
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      std::deque<Message>& queue = queues[static_cast<size_t>(c)];
      Actor* sender = actors(c, turn);
      for (int m = 0; m < kMembers; ++m)
        if (m != turn) queue.push_back({sender, actors(c, m), payload});
      while (!queue.empty()) {
        sum += queue.front().payload.words[0];
        queue.pop_front();
      }
    }
    if (++turn == kMembers) turn = 0;
    ++payload.words[0];
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kChannels * (kMembers - 1));
}
BENCHMARK(BM_DequePushPop);
