#pragma once
// Threads for the software media path (conversion slices, encoder slices): a few, never more than
// half the CPUs this process may run on (it also captures, sends and runs the rest of the session).
// A process pinned to one CPU gets one: more threads there only take turns.
#include <sched.h>

#include <algorithm>
#include <thread>

namespace ekranwin {

inline unsigned medya_is_parcacigi() {
  cpu_set_t kume;
  CPU_ZERO(&kume);
  const unsigned cpu = sched_getaffinity(0, sizeof kume, &kume) == 0 ? static_cast<unsigned>(CPU_COUNT(&kume))
                                                                     : std::thread::hardware_concurrency();
  return std::clamp(cpu / 2, 1u, 4u);
}

}  // namespace ekranwin
