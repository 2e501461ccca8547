/* Preloaded into vurn by the end-to-end tests: the clock reads a time so far
   ahead that no calendar year of 32 bits can show it, as a broken clock or a
   hostile environment might. */
#include <time.h>

time_t time(time_t* t) {
  time_t far = (time_t)1 << 62;
  if (t) *t = far;
  return far;
}
