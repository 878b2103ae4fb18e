#pragma once
// The CPUs this process may run on: its affinity mask, which taskset, a
// batch system or a container's cpuset may have made smaller than the
// machine. "One per core" means one per these, for every command.

namespace ifs {

// The CPUs in this process's affinity mask (at least 1).
unsigned UsableCores();

}  // namespace ifs
