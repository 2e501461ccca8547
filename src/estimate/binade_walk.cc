// The binade walk: running sums carried forward by tables of rounded
// increments, bit for bit as if each term were added in floating point (the
// head of score.cc says why that holds).
#include <algorithm>

#include "estimate/score_internal.h"

namespace score_detail {

void BinadeTable::extend(const double* t, int upto) {
  int i = base + built;
  if (upto <= i) return;
  uint64_t run = total[built];
  uint64_t* out = &total[built + 1];
  while (i < upto) {
    // The increments of a block, then their running total.
    const int n = std::min(upto - i, kBlock);
    uint64_t d[kBlock + kMaxLanes];
    scoreKernels().increments(t + i, scale, n, d);
    for (int k = 0; k < n; ++k) {
      run += d[k];
      out[k] = run;
    }
    out += n;
    i += n;
  }
  built = upto - base;
}

// Adds window terms t[pos..end) to every lane's running sum, each as if added
// one at a time in floating point.
void advanceLanes(const double* t, Lane* lanes, int nLanes, BinadeTable& table) {
  int live = nLanes;
  while (live > 0) {
    // Sums the tables cannot serve take their terms one by one.
    for (int i = 0; i < live; ++i) {
      Lane& ln = lanes[i];
      while (ln.pos < ln.end && !tableBinade(ln.s)) ln.s += t[ln.pos++];
    }
    int kept = 0;
    for (int i = 0; i < live; ++i) {
      if (lanes[i].pos < lanes[i].end)
        lanes[kept++] = lanes[i];
      else
        *lanes[i].out = lanes[i].s;
    }
    live = kept;
    if (live == 0) break;

    int e = 4096, start = kWindow;
    for (int i = 0; i < live; ++i) {
      const int le = tableBinade(lanes[i].s);
      if (le < e) {
        e = le;
        start = lanes[i].pos;
      } else if (le == e) {
        start = std::min(start, lanes[i].pos);
      }
    }
    table.reset(e, start);
    for (int i = 0; i < live; ++i) {
      Lane& ln = lanes[i];
      while (ln.pos < ln.end && tableBinade(ln.s) == e) {
        const uint64_t sig = (bitsOf(ln.s) & kMantissa) | kHidden;
        const uint64_t room = kBinadeEnd - sig;
        // Largest reach with total[reach] - total[pos] < room: the sum stays
        // inside the binade up to there.
        table.extend(t, ln.pos);
        const uint64_t from = table.total[ln.pos - table.base];
        auto fits = [&](int j) { return table.total[j - table.base] - from < room; };
        // The whole rest first when the table already reaches it; otherwise
        // ever longer reaches, so that a sum that leaves the binade early
        // does not make the table longer than it needs.
        int good = ln.pos, bad = -1;
        if (table.base + table.built >= ln.end) {
          if (fits(ln.end))
            good = ln.end;
          else
            bad = ln.end;
        } else {
          // 64 terms at first: a sum in a wide binade usually goes that
          // far; growing by 4 keeps the tries to a few per binade.
          for (int step = 64;; step *= 4) {
            const int j = std::min(ln.pos + step, ln.end);
            table.extend(t, j);
            if (!fits(j)) {
              bad = j;
              break;
            }
            good = j;
            if (j == ln.end) break;
          }
        }
        if (bad >= 0) {
          // The increments change slowly, so the point where the running
          // total reaches `room` is guessed by interpolation, and the guess
          // corrected by steps that double until they pass it.
          // Below 8 positions, halving is as quick as interpolating.
          if (bad - good > 8) {
            const uint64_t below = table.total[good - table.base] - from;
            const uint64_t above = table.total[bad - table.base] - from;
            const double share = static_cast<double>(room - below) /
                                 static_cast<double>(above - below);
            int guess = good + static_cast<int>(share * (bad - good));
            guess = std::max(good + 1, std::min(guess, bad - 1));
            if (fits(guess)) {
              good = guess;
              for (int step = 1; good + step < bad; step *= 2) {
                if (!fits(good + step)) {
                  bad = good + step;
                  break;
                }
                good += step;
              }
            } else {
              bad = guess;
              for (int step = 1; bad - step > good; step *= 2) {
                if (fits(bad - step)) {
                  good = bad - step;
                  break;
                }
                bad -= step;
              }
            }
          }
          while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            if (fits(mid))
              good = mid;
            else
              bad = mid;
          }
        }
        const uint64_t moved = sig + (table.total[good - table.base] - from);
        ln.s = fromBits((static_cast<uint64_t>(e) << 52) | (moved - kHidden));
        ln.pos = good;
        if (ln.pos < ln.end) ln.s += t[ln.pos++];  // leaves the binade, or a tie
      }
    }
  }
}

}  // namespace score_detail
