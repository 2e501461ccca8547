// Tests of the average-linkage order of the matrix of pairwise F.
#include "estimate/cluster_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<double> matrix(size_t n, const std::vector<std::vector<double>>& lower) {
  // lower[i][j] for j < i.
  std::vector<double> d(n * n, NAN);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < i; ++j) d[i * n + j] = d[j * n + i] = lower[i][j];
  return d;
}

// Two groups interleaved in the file come out together, each group in
// order, the group holding item 0 first.
TEST(ClusterOrder, GroupsComeTogether) {
  // Items 0, 2, 4 close; 1, 3 close; the groups far apart.
  const size_t n = 5;
  std::vector<std::vector<double>> lower(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < i; ++j) lower[i][j] = (i % 2 == j % 2) ? 0.01 * (i + j) : 0.5;
  const std::vector<size_t> order = averageLinkageOrder(n, matrix(n, lower));
  ASSERT_EQ(order.size(), n);
  EXPECT_EQ(order, (std::vector<size_t>{0, 2, 4, 1, 3}));
}

// The mean of the members' distances decides, not the nearest pair: a
// classic UPGMA example (distances from Wikipedia's worked example,
// a..e).
TEST(ClusterOrder, AverageLinkage) {
  const size_t n = 5;
  const std::vector<std::vector<double>> lower = {
      {}, {17}, {21, 30}, {31, 34, 28}, {23, 21, 39, 43}};
  const std::vector<size_t> order = averageLinkageOrder(n, matrix(n, lower));
  // ((a,b),e) joins first, then (c,d), then the two.
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 4, 2, 3}));
}

TEST(ClusterOrder, UnknownDistancesAndEdges) {
  EXPECT_TRUE(averageLinkageOrder(0, {}).empty());
  EXPECT_EQ(averageLinkageOrder(1, {0}), (std::vector<size_t>{0}));
  // Nothing known: the file's order.
  EXPECT_EQ(averageLinkageOrder(4, std::vector<double>(16, NAN)),
            (std::vector<size_t>{0, 1, 2, 3}));
  // Too few distances: the file's order.
  EXPECT_EQ(averageLinkageOrder(3, {1, 2}), (std::vector<size_t>{0, 1, 2}));
  // Item 3 unknown to everyone joins last; 0 and 2 are close.
  std::vector<double> d = matrix(4, {{}, {0.4}, {0.1, 0.4}, {NAN, NAN, NAN}});
  EXPECT_EQ(averageLinkageOrder(4, d), (std::vector<size_t>{0, 2, 1, 3}));
  // Every item once, whatever the distances.
  std::vector<double> r(49);
  for (size_t i = 0; i < r.size(); ++i) r[i] = std::fmod(i * 0.618, 1.0);
  std::vector<size_t> o = averageLinkageOrder(7, r);
  std::sort(o.begin(), o.end());
  EXPECT_EQ(o, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
  // Ties: the lower items join first, the same every time.
  EXPECT_EQ(averageLinkageOrder(3, std::vector<double>(9, 1.0)), (std::vector<size_t>{0, 1, 2}));
}

}  // namespace
