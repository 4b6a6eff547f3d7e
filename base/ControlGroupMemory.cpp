#include "base/ControlGroupMemory.h"

#include <algorithm>
#include <fstream>

namespace filamorph {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

bool contains(const std::vector<std::string_view>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// mountinfo writes a space, tab, newline or backslash in a path as \ and three octal digits.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        text.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

// A mount of a control-group hierarchy: the group at its root and where it is mounted.
struct HierarchyMount {
  std::string root;
  std::string mountPoint;
};

// The first mount of the unified hierarchy (unified) or of the v1 hierarchy
// that holds the memory controller.
std::vector<HierarchyMount> hierarchyMounts(std::string_view mountInfo, bool unified) {
  std::vector<HierarchyMount> mounts;
  for (const std::string_view line : split(mountInfo, '\n')) {
    const std::vector<std::string_view> fields = split(line, ' ');
    // Optional fields of any number end with "-"; the file system's type, source and options follow.
    const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const bool match = unified ? type == "cgroup2" : type == "cgroup" && contains(split(dash[3], ','), "memory");
    if (match) mounts.push_back({unescaped(fields[3]), unescaped(fields[4])});
  }
  return mounts;
}

// The folders of `group` and of the groups above it up to the mount's root,
// or none when the mount does not show `group`.
std::vector<MemoryGroupFolder> foldersUpward(const HierarchyMount& mount, std::string_view group, bool unified) {
  std::string_view below = group;
  if (mount.root != "/") {
    if (!group.starts_with(mount.root)) return {};
    below.remove_prefix(mount.root.size());
    if (!below.empty() && below.front() != '/') return {};
  }
  while (!below.empty() && below.back() == '/') below.remove_suffix(1);
  std::vector<MemoryGroupFolder> folders;
  while (true) {
    folders.push_back({mount.mountPoint + std::string(below), unified});
    if (below.empty()) return folders;
    below = below.substr(0, below.rfind('/'));
  }
}

std::optional<uint64_t> readNumber(const std::string& path) {
  std::ifstream file(path);
  uint64_t value = 0;
  // cgroup v2 writes "max" for no limit, which reads as no number.
  if (!(file >> value)) return std::nullopt;
  return value;
}

// The value of `key` in a memory.stat file of "key value" lines.
uint64_t statValue(const std::string& path, std::string_view key) {
  std::ifstream file(path);
  std::string name;
  uint64_t value = 0;
  while (file >> name >> value) {
    if (name == key) return value;
  }
  return 0;
}

std::optional<uint64_t> roomUnder(const MemoryGroupFolder& folder) {
  const std::string& at = folder.path;
  const std::optional<uint64_t> limit = readNumber(at + (folder.unified ? "/memory.max" : "/memory.limit_in_bytes"));
  const std::optional<uint64_t> usage = readNumber(at + (folder.unified ? "/memory.current" : "/memory.usage_in_bytes"));
  if (!limit || !usage) return std::nullopt;
  // v1 counts the cache of the groups below under total_.
  const uint64_t cache = statValue(at + "/memory.stat", folder.unified ? "inactive_file" : "total_inactive_file");
  const uint64_t used = *usage - std::min(cache, *usage);
  return *limit > used ? *limit - used : 0;
}

}  // namespace

std::vector<MemoryGroupFolder> memoryGroupFolders(std::string_view procSelfCgroup, std::string_view mountInfo) {
  std::vector<MemoryGroupFolder> folders;
  for (const std::string_view line : split(procSelfCgroup, '\n')) {
    // hierarchy-ID:controller-list:path, where the path may hold colons.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view group = line.substr(second + 1);
    const bool unified = line.substr(0, first) == "0" && controllers.empty();
    if (!unified && !contains(split(controllers, ','), "memory")) continue;
    for (const HierarchyMount& mount : hierarchyMounts(mountInfo, unified)) {
      std::vector<MemoryGroupFolder> upward = foldersUpward(mount, group, unified);
      if (upward.empty()) continue;
      folders.insert(folders.end(), upward.begin(), upward.end());
      break;
    }
  }
  return folders;
}

std::optional<uint64_t> roomUnderMemoryGroups(const std::vector<MemoryGroupFolder>& folders) {
  std::optional<uint64_t> room;
  for (const MemoryGroupFolder& folder : folders) {
    if (const std::optional<uint64_t> here = roomUnder(folder)) room = std::min(room.value_or(UINT64_MAX), *here);
  }
  return room;
}

}  // namespace filamorph
