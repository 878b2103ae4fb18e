#include "platform/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ifs {

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return unsigned(std::max(1, CPU_COUNT(&set)));
}

}  // namespace ifs
