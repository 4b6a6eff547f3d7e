// The memory groups of a process, found from the texts of /proc/self/cgroup
// and /proc/self/mountinfo (fixtures of cgroup v2, v1 and both, in and out of
// containers), and the room under their limits, read from a folder tree made
// here: nothing of the machine's own groups is read.

#include "base/ControlGroupMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace filamorph {
namespace {

constexpr const char* kUnifiedMount =
    "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
    "30 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

constexpr const char* kHybridMounts =
    "25 24 0:23 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "31 25 0:27 / /sys/fs/cgroup/unified rw,relatime shared:5 - cgroup2 cgroup2 rw\n"
    "33 25 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:7 - cgroup cgroup rw,cpu,cpuacct\n"
    "34 25 0:30 / /sys/fs/cgroup/memory rw,relatime shared:8 - cgroup cgroup rw,memory\n";

TEST(ControlGroupMemory, FoldersOfTheProcesssOwnGroupAndThoseAboveIt) {
  struct Case {
    const char* label;
    const char* cgroup;
    std::string mountInfo;
    std::vector<MemoryGroupFolder> folders;
  };
  const Case cases[] = {
      {"v2, a job's step below the job",
       "0::/system.slice/job_42/step_0\n",
       kUnifiedMount,
       {{"/sys/fs/cgroup/system.slice/job_42/step_0", true},
        {"/sys/fs/cgroup/system.slice/job_42", true},
        {"/sys/fs/cgroup/system.slice", true},
        {"/sys/fs/cgroup", true}}},
      {"v2, at the root", "0::/\n", kUnifiedMount, {{"/sys/fs/cgroup", true}}},
      {"v1 memory beside other controllers, and v2 without it",
       "12:pids:/user.slice\n4:memory,hugetlb:/process_api/6af2\n0::/user.slice\n",
       std::string(kHybridMounts) + "35 25 0:31 / /sys/fs/cgroup/memory,hugetlb rw - cgroup cgroup rw,memory,hugetlb\n",
       {{"/sys/fs/cgroup/memory/process_api/6af2", false},
        {"/sys/fs/cgroup/memory/process_api", false},
        {"/sys/fs/cgroup/memory", false},
        {"/sys/fs/cgroup/unified/user.slice", true},
        {"/sys/fs/cgroup/unified", true}}},
      {"a container's mount whose root is its own group",
       "9:memory:/docker/abc\n",
       "40 39 0:30 /docker/abc /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n",
       {{"/sys/fs/cgroup/memory", false}}},
      {"a group outside the mount's root, then a mount that shows it",
       "9:memory:/other/group\n",
       "40 39 0:30 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"
       "41 39 0:30 / /mnt/all\\040groups rw - cgroup cgroup rw,memory\n",
       {{"/mnt/all groups/other/group", false}, {"/mnt/all groups/other", false}, {"/mnt/all groups", false}}},
      {"a root that is only a prefix of the group's name",
       "9:memory:/docker/abcdef\n",
       "40 39 0:30 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
       {}},
      {"optional fields before the separator, a colon in the path",
       "0::/a:b\n",
       "30 24 0:26 / /sys/fs/cgroup rw shared:4 master:2 - cgroup2 cgroup2 rw\n",
       {{"/sys/fs/cgroup/a:b", true}, {"/sys/fs/cgroup", true}}},
      {"no memory controller mounted", "4:memory:/x\n", "22 1 0:21 / /proc rw - proc proc rw\n", {}},
      {"empty texts", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(memoryGroupFolders(c.cgroup, c.mountInfo), c.folders);
  }
}

class ControlGroupRoom : public ::testing::Test {
 protected:
  void write(const std::string& folder, const std::string& file, const std::string& text) {
    std::filesystem::create_directories(scratch_.folder() / folder);
    std::ofstream(scratch_.folder() / folder / file) << text;
  }
  MemoryGroupFolder at(const std::string& folder, bool unified) {
    return {(scratch_.folder() / folder).string(), unified};
  }

  testing::ScratchFolder scratch_{"filamorph_cgroup"};
};

// The job's limit binds its step, which has none of its own ("max"); the
// inactive file cache counts as free, as the kernel reclaims it first.
TEST_F(ControlGroupRoom, IsTheTightestLimitLessWhatIsUsed) {
  write("job", "memory.max", "419430400\n");
  write("job", "memory.current", "104857600\n");
  write("job", "memory.stat", "anon 62914560\nfile 41943040\ninactive_file 20971520\n");
  write("job/step", "memory.max", "max\n");
  write("job/step", "memory.current", "104857600\n");
  const std::vector<MemoryGroupFolder> unified{at("job/step", true), at("job", true), at("", true)};
  EXPECT_EQ(roomUnderMemoryGroups(unified), uint64_t{419430400 - 104857600 + 20971520});

  // v1: the same files by their older names; a usage over the limit leaves no room.
  write("v1", "memory.limit_in_bytes", "419430400\n");
  write("v1", "memory.usage_in_bytes", "419500000\n");
  write("v1", "memory.stat", "cache 0\ninactive_file 1000\ntotal_inactive_file 0\n");
  EXPECT_EQ(roomUnderMemoryGroups({at("v1", false)}), uint64_t{0});

  // No limit that reads: no room to report, rather than none at all.
  EXPECT_EQ(roomUnderMemoryGroups({at("job/step", true), at("absent", false)}), std::nullopt);
}

}  // namespace
}  // namespace filamorph
