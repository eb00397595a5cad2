#include "platform/cpu_load.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace kestrune::platform {

namespace {

int32_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return static_cast<int32_t>(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace

int32_t IdleCores() {
  const int32_t cores = UsableCores();
  // "procs_running N": the tasks running or ready to run now, this one among
  // them.
  std::ifstream stat("/proc/stat");
  std::string key;
  int64_t value = 0;
  while (stat >> key) {
    if (key == "procs_running" && stat >> value) {
      const int64_t others = std::max<int64_t>(value - 1, 0);
      return static_cast<int32_t>(std::clamp<int64_t>(cores - others, 0, cores));
    }
    stat.ignore(1 << 20, '\n');
  }
  return cores;
}

}  // namespace kestrune::platform
