// Average linkage by sums and counts of the known distances between
// clusters, joined one pair at a time.
#include "estimate/cluster_order.h"

#include <cmath>
#include <limits>

std::vector<size_t> averageLinkageOrder(size_t n, const std::vector<double>& distance) {
  std::vector<size_t> order;
  if (n == 0) return order;
  if (distance.size() < n * n) {
    for (size_t i = 0; i < n; ++i) order.push_back(i);
    return order;
  }
  // sum[a * n + b] and count[a * n + b]: the known distances between the
  // members of clusters a and b, each cluster named by its first item.
  std::vector<double> sum(n * n, 0);
  std::vector<double> count(n * n, 0);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const double a = distance[i * n + j], b = distance[j * n + i];
      const bool ka = std::isfinite(a), kb = std::isfinite(b);
      if (!ka && !kb) continue;
      const double d = ka && kb ? (a + b) / 2 : ka ? a : b;
      sum[i * n + j] = sum[j * n + i] = d;
      count[i * n + j] = count[j * n + i] = 1;
    }
  }
  // The tree: nodes 0..n-1 are the items, then one per join.
  std::vector<size_t> left(n, 0), right(n, 0);
  left.reserve(2 * n);
  right.reserve(2 * n);
  std::vector<size_t> node(n);  // the tree node of each live cluster
  std::vector<bool> live(n, true);
  for (size_t i = 0; i < n; ++i) node[i] = i;
  for (size_t joins = 0; joins + 1 < n; ++joins) {
    size_t bestA = n, bestB = n;
    double best = std::numeric_limits<double>::infinity();
    bool bestKnown = false;
    for (size_t a = 0; a < n; ++a) {
      if (!live[a]) continue;
      for (size_t b = a + 1; b < n; ++b) {
        if (!live[b]) continue;
        const double c = count[a * n + b];
        if (c > 0) {
          const double mean = sum[a * n + b] / c;
          if (!bestKnown || mean < best) {
            best = mean;
            bestA = a;
            bestB = b;
            bestKnown = true;
          }
        } else if (!bestKnown && bestA == n) {
          bestA = a;  // the first pair in order, should none be known
          bestB = b;
        }
      }
    }
    // Join b into a (a < b: a stays the first item).
    for (size_t k = 0; k < n; ++k) {
      if (!live[k] || k == bestA || k == bestB) continue;
      sum[bestA * n + k] += sum[bestB * n + k];
      count[bestA * n + k] += count[bestB * n + k];
      sum[k * n + bestA] = sum[bestA * n + k];
      count[k * n + bestA] = count[bestA * n + k];
    }
    live[bestB] = false;
    left.push_back(node[bestA]);
    right.push_back(node[bestB]);
    node[bestA] = left.size() - 1;
  }
  // The leaves from the root (the last node), left branch first.
  std::vector<size_t> stack{left.size() - 1};
  while (!stack.empty()) {
    const size_t v = stack.back();
    stack.pop_back();
    if (v < n) {
      order.push_back(v);
    } else {
      stack.push_back(right[v]);
      stack.push_back(left[v]);
    }
  }
  return order;
}
