/*
 * Measures how much more memory this process can take from three sources, any of which may be
 * unreadable: /proc/meminfo or the free pages, the limits of the process's control groups, and the
 * address-space limit less the space already used. availableMemoryBytes keeps the smallest figure
 * it can read, so the tightest limit decides.
 */
#include "base/SystemMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "base/ControlGroupMemory.h"

namespace filamorph {
namespace {

std::optional<uint64_t> readNumber(const char* path) {
  std::ifstream file(path);
  uint64_t value = 0;
  // A missing file or a first token that is not a number gives no value rather than zero.
  if (!(file >> value)) return std::nullopt;
  return value;
}

uint64_t pageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 when it cannot tell, and 4096 bytes is then taken as the page size.
  return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

std::optional<uint64_t> physicalRoom() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    // MemAvailable is given in kilobytes: 2048 becomes 2097152 bytes.
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  if (pages < 0) return std::nullopt;
  return static_cast<uint64_t>(pages) * pageSize();
}

std::string fileText(const char* path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<uint64_t> controlGroupRoom() {
  return roomUnderMemoryGroups(memoryGroupFolders(fileText("/proc/self/cgroup"), fileText("/proc/self/mountinfo")));
}

std::optional<uint64_t> addressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // The first field of statm is the size of the address space in pages.
  const std::optional<uint64_t> pages = readNumber("/proc/self/statm");
  if (!pages) return std::nullopt;
  const uint64_t used = *pages * pageSize();
  // The subtraction is unsigned, so the room is clamped at zero once use reaches the limit.
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

uint64_t availableMemoryBytes() {
  // UINT64_MAX is left only when none of the three sources can be read.
  uint64_t available = UINT64_MAX;
  for (const std::optional<uint64_t>& room : {physicalRoom(), controlGroupRoom(), addressSpaceRoom()}) {
    if (room) available = std::min(available, *room);
  }
  return available;
}

}  // namespace filamorph
