#include "cli/HeapPolicy.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#endif

namespace filamorph {
namespace {

HeapReserve reserved;

#if defined(__GLIBC__)
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr uint64_t kLargestReserve = uint64_t{1} << 30;
constexpr int kLibraryTopPad = 128 << 10;  // the C library's own default
constexpr std::size_t kProbeMargin = 256;

// Volatile: nothing reads the block, and the compiler would drop an
// allocation whose result goes unused.
void* volatile keptHeapHead = nullptr;

bool optedOut() {
  const char* setting = std::getenv("FILAMORPH_HEAP_POLICY");
  return setting != nullptr && std::strcmp(setting, "off") == 0;
}

// A quarter of the physical memory, at most kLargestReserve, in whole huge
// pages; none under an address-space limit. The reserve takes no memory until
// touched, so the memory free now does not bound it.
std::size_t reserveBytes() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return 0;
  uint64_t bound = kLargestReserve;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) bound = std::min(bound, static_cast<uint64_t>(pages) * pageSize / 4);
  return static_cast<std::size_t>(bound / kHugePage * kHugePage);
}

// The free bytes at the heap's top.
std::size_t heapTopBytes() {
#if __GLIBC_PREREQ(2, 33)
  return mallinfo2().keepcost;
#else
  // mallinfo's int fields suffice: the heap is small this early in the process.
  return static_cast<std::size_t>(mallinfo().keepcost);
#endif
}

// Grows the heap by `reserve` bytes of address space and offers the whole
// huge pages in it; returns that part.
HeapReserve reserveHugePageHeap(std::size_t reserve) {
  // The heap grows by a request plus the top pad; the pad goes back to the
  // library's default once the reserve is made, so that a heap that outgrows
  // it grows by what it needs.
  if (mallopt(M_TOP_PAD, static_cast<int>(reserve)) == 0) return {};
  // Just over what is left at the heap's top, so that the heap grows.
  const std::size_t probeBytes = heapTopBytes() + kProbeMargin;
  void* probe = std::malloc(probeBytes);
  mallopt(M_TOP_PAD, kLibraryTopPad);
  if (probe == nullptr) return {};
  const auto start = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  // A probe outside the heap (the heap could not grow, or another allocator
  // serves malloc) leaves nothing to offer.
  if (end < start || end - start < reserve) return {};
  // A huge page whose range already holds a small page stays in small pages.
  // Blocks made and freed before may have written anywhere below the heap's
  // old top, and the probe's allocation wrote the heap's bookkeeping just
  // past its own end: the first huge page offered lies above both.
  const std::uintptr_t written = start + probeBytes + kProbeMargin;
  const std::uintptr_t first = (written + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t last = end / kHugePage * kHugePage;
  if (last <= first) return {};
  // A hint: where the kernel has no huge pages, the heap works all the same.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  // The heap hands out its top in address order: the part below the first
  // huge page, which can only have small pages, is taken by one block kept
  // for the life of the process and never touched, so that blocks made from
  // now on land on huge pages.
  if (first > start) keptHeapHead = std::malloc(first - start);
  return {first, last - first};
}
#endif

}  // namespace

void keepFreedBlocksInTheHeap() {
#if defined(__GLIBC__)
  if (optedOut()) return;
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_MAX, 0);
  // Never trimmed: the reserve stays whole, and freed memory serves the next block.
  mallopt(M_TRIM_THRESHOLD, -1);
  if (const std::size_t reserve = reserveBytes(); reserve > 0) reserved = reserveHugePageHeap(reserve);
#endif
}

HeapReserve hugePageHeapReserve() {
  return reserved;
}

}  // namespace filamorph
