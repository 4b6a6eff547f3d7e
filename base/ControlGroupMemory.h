#ifndef FILAMORPH_BASE_CONTROLGROUPMEMORY_H
#define FILAMORPH_BASE_CONTROLGROUPMEMORY_H
// The memory limits of the control groups that hold this process (cgroup v2 and v1).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filamorph {

// The folder of one control group whose memory files are read, and which
// version's file names it has.
struct MemoryGroupFolder {
  std::string path;
  bool unified = false;  // cgroup v2: memory.max, memory.current; else v1's memory.limit_in_bytes, ...

  bool operator==(const MemoryGroupFolder&) const = default;
};

// The folders of this process's own memory groups and of every group above
// them up to each hierarchy's mounted root, the process's own first, from the
// texts of /proc/self/cgroup and /proc/self/mountinfo: a limit set on a parent
// (a job's group above its step's) binds too. A hierarchy whose group lies
// outside every mount of it (another namespace's) gives none.
std::vector<MemoryGroupFolder> memoryGroupFolders(std::string_view procSelfCgroup, std::string_view mountInfo);

// The room left under the tightest limit of those folders: the limit less the
// usage, where the file cache that the kernel reclaims first (inactive_file)
// does not count as used. Unset where no folder has a limit that reads.
std::optional<uint64_t> roomUnderMemoryGroups(const std::vector<MemoryGroupFolder>& folders);

}  // namespace filamorph

#endif  // FILAMORPH_BASE_CONTROLGROUPMEMORY_H
