// An order of populations that puts similar ones together: the leaves of
// an average-linkage (UPGMA) tree on their pairwise distances, for the
// matrix of pairwise F.
#pragma once

#include <cstddef>
#include <vector>

// `distance` holds n * n values, row by row: distance[i * n + j] between
// items i and j (only i != j is read, and the mean of [i][j] and [j][i]
// when both are known); a value that is not finite is unknown.  Clusters
// are joined in turn where the mean of the known distances between their
// members is least (ties: the pair of clusters holding the lower first
// items), and clusters with no known distance between them last, in order
// of their first items.  The order lists the tree's leaves, the branch
// holding the lower first item first at every fork.  The same distances
// always give the same order.  Takes O(n^2) memory and O(n^3) time.  May
// throw std::bad_alloc.
std::vector<size_t> averageLinkageOrder(size_t n, const std::vector<double>& distance);
