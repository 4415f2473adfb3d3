#include "engine/core/HashSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Hash.h"

namespace {

// Every size around the point where halving gives way to counting, with runs
// of equal hashes and the extremes of the unsigned range, against the
// standard library's bounds.
TEST(HashSearch, BoundsAgreeWithTheStandardOnesForEverySizeAndHash) {
  for (s32 n = 0; n <= 70; ++n) {
    std::vector<u32> h;
    for (s32 i = 0; i < n; ++i) h.push_back(i % 5 == 4 ? h.back() : 0x80000000u + static_cast<u32>(i) * 3u);
    if (n > 2) {
      h.front() = 0;
      h.back() = 0xFFFFFFFFu;
      std::sort(h.begin(), h.end());
    }
    auto at = [&h](s32 i) { return h[static_cast<size_t>(i)]; };
    std::vector<u32> probes = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (u32 x : h) {
      probes.push_back(x);
      probes.push_back(x + 1);
      probes.push_back(x - 1);
    }
    for (u32 x : probes) {
      const s32 lower = static_cast<s32>(std::lower_bound(h.begin(), h.end(), x) - h.begin());
      const s32 upper = static_cast<s32>(std::upper_bound(h.begin(), h.end(), x) - h.begin());
      ASSERT_EQ(LowerBoundHash(n, x, at), lower) << n << " " << x;
      ASSERT_EQ(UpperBoundHash(n, x, at), upper) << n << " " << x;
      ASSERT_EQ(FindHashIndex(n, x, at), lower < upper ? lower : -1) << n << " " << x;
      ASSERT_EQ(LowerBoundHashDense(h.data(), n, x), lower) << n << " " << x;
      ASSERT_EQ(UpperBoundHashDense(h.data(), n, x), upper) << n << " " << x;
      ASSERT_EQ(FindHashIndexDense(h.data(), n, x), lower < upper ? lower : -1) << n << " " << x;
    }
  }
}

// The name hash read four characters at a time gives the value of the
// one-at-a-time recurrence for every length and every kind of character.
TEST(HashSearch, NameHashMatchesTheRecurrenceAtEveryLength) {
  const std::string chars = "aZ\\/09_.-\x80\xff~ Mq";
  for (size_t len = 0; len <= 40; ++len) {
    std::string text;
    for (size_t i = 0; i < len; ++i) text += chars[(i * 7 + len) % chars.size()];
    u32 want = 0;
    for (char c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      else if (c == '\\') c = '/';
      want = want * 131u + static_cast<u32>(static_cast<s32>(static_cast<s8>(c)));
    }
    EXPECT_EQ(Hash::Compute(text.c_str()), want) << len;
  }
}

}  // namespace
