#ifndef FILAMORPH_BASE_SYSTEMMEMORY_H
#define FILAMORPH_BASE_SYSTEMMEMORY_H
// How much more memory this process can have now, to refuse a plane that cannot fit before making it.

#include <cstdint>

namespace filamorph {

// The least of: the physical memory the system can still give (MemAvailable,
// which counts reclaimable cache, or the free pages where the kernel does not
// report it), the room left under the memory limits of the control groups
// that /proc/self/cgroup names for this process and of those above them
// (cgroup v2 or v1, ControlGroupMemory.h), and the room left under this
// process's address-space limit (RLIMIT_AS). UINT64_MAX when none of them
// can be read.
uint64_t availableMemoryBytes();

}  // namespace filamorph

#endif  // FILAMORPH_BASE_SYSTEMMEMORY_H
