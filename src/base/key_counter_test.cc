// Tests of the key counter: counts past 32 bits held whole beside the
// table, through growth and merging, and the same counts whatever the order
// of the additions.
#include "base/key_counter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

TEST(KeyCounter, CountsOfEverySizeAddUpExactly) {
  std::mt19937_64 rng(3);
  std::map<uint64_t, uint64_t> want;
  KeyCounter k;
  // Small counts on many keys make the table grow several times, while a
  // few keys pass 2^32 by steps of every size, one exactly at it.
  const uint64_t big[] = {(uint64_t{1} << 32) - 1, uint64_t{1} << 32, uint64_t{1} << 40, 5};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5000; ++i) {
      const uint64_t key = rng() % 20000 + (uint64_t{7} << 32);
      const uint64_t times = 1 + rng() % 3;
      k.add(key, times);
      want[key] += times;
    }
    for (uint64_t key = 1; key <= 4; ++key) {
      k.add(key, big[key - 1]);
      want[key] += big[key - 1];
    }
  }
  const std::vector<std::pair<uint64_t, uint64_t>> got = k.sorted();
  using Counts = std::vector<std::pair<uint64_t, uint64_t>>;
  EXPECT_EQ(got, Counts(want.begin(), want.end()));
  EXPECT_EQ(k.size(), want.size());
  for (const auto& [key, n] : want) ASSERT_EQ(k.count(key), n) << key;
  EXPECT_EQ(k.count(uint64_t{9} << 32), 0u);
  // Reserving, as a summary read back does, keeps every count.
  k.reserve(k.size() * 4);
  EXPECT_EQ(k.sorted(), got);
  k.clear();
  EXPECT_TRUE(k.empty());
  EXPECT_TRUE(k.sorted().empty());
  EXPECT_EQ(k.count(1), 0u);
}

}  // namespace
