// The command-line tool's heap policy: large blocks, from every thread, come
// from the reserve offered for huge pages, and are kept when freed. Each test
// runs in a process of its own, so the policy changes no other test's heap.
// Whether the kernel takes the offer is its own state, which no test reads.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/HeapPolicy.h"

namespace filamorph {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator serves malloc from its own mappings: there is
// no heap to reserve, and the policy must say so rather than claim one.
TEST(HeapPolicy, ReservesNothingUnderAnotherAllocator) {
  keepFreedBlocksInTheHeap();
  EXPECT_EQ(hugePageHeapReserve().bytes, 0u);
  void* block = std::malloc(1 << 20);
  ASSERT_NE(block, nullptr);
  std::free(block);
}
#else
bool inside(const HeapReserve& heap, const void* block, std::size_t bytes) {
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  return at >= heap.begin && at + bytes <= heap.begin + heap.bytes;
}

TEST(HeapPolicy, LargeBlocksFromEveryThreadComeFromTheReserveAndStayThere) {
  keepFreedBlocksInTheHeap();
  const HeapReserve heap = hugePageHeapReserve();
  ASSERT_GT(heap.bytes, 0u);
  EXPECT_EQ(heap.begin % (2u << 20), 0u);
  EXPECT_EQ(heap.bytes % (2u << 20), 0u);

  // Over the C library's default mapping threshold (128 KiB) and its largest
  // (32 MiB). Small blocks may still reuse room freed below the reserve.
  for (const std::size_t bytes : {std::size_t{300} << 10, std::size_t{40} << 20}) {
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(inside(heap, block, bytes)) << bytes << " bytes";
    std::free(block);
  }
  void* fromThread = nullptr;
  std::thread([&fromThread] { fromThread = std::malloc(1 << 20); }).join();
  ASSERT_NE(fromThread, nullptr);
  EXPECT_TRUE(inside(heap, fromThread, 1 << 20));
  std::free(fromThread);

  // Freed blocks stay in the heap: the same request gets the same place.
  void* first = std::malloc(8 << 20);
  std::free(first);
  void* second = std::malloc(8 << 20);
  EXPECT_EQ(first, second);
  std::free(second);
}

// A heap that outgrows the reserve grows by what it needs, not by another
// reserve: the top pad is the library's default again.
TEST(HeapPolicy, TheHeapBeyondTheReserveGrowsByWhatItNeeds) {
  keepFreedBlocksInTheHeap();
  const HeapReserve heap = hugePageHeapReserve();
  ASSERT_GT(heap.bytes, 0u);
  void* filling = std::malloc(heap.bytes);
  ASSERT_NE(filling, nullptr);
  void* beyond = std::malloc(1 << 20);
  ASSERT_NE(beyond, nullptr);
  const uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0));
  EXPECT_LT(top - reinterpret_cast<uintptr_t>(beyond), std::uintptr_t{4} << 20);
  std::free(beyond);
  std::free(filling);
}

// Pages the heap wrote before the reserve, here a freed block at its top, lie
// in small pages: a huge page whose range holds one would fault in small
// pages too, so the offer begins above them.
TEST(HeapPolicy, TheOfferBeginsAboveWhatTheHeapWroteBefore) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  constexpr std::size_t kWritten = std::size_t{5} << 20;
  auto* before = static_cast<char*>(std::malloc(kWritten));
  ASSERT_NE(before, nullptr);
  std::memset(before, 1, kWritten);
  const auto writtenEnd = reinterpret_cast<std::uintptr_t>(before) + kWritten;
  std::free(before);

  keepFreedBlocksInTheHeap();
  const HeapReserve heap = hugePageHeapReserve();
  ASSERT_GT(heap.bytes, 0u);
  EXPECT_GE(heap.begin, writtenEnd);
  void* block = std::malloc(16 << 20);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(inside(heap, block, 16 << 20));
  std::free(block);
}

// The reserve would spend a quarter of an address-space limit that the
// memory check counts as used; and the user can turn the policy off.
struct PolicyCase {
  bool addressSpaceLimit;
  const char* setting;  // FILAMORPH_HEAP_POLICY, or unset
  bool reserves;
};

[[noreturn]] void exitWithReserve(const PolicyCase& policy) {
  if (policy.addressSpaceLimit) {
    const rlimit bound{rlim_t{8} << 30, rlim_t{8} << 30};
    if (setrlimit(RLIMIT_AS, &bound) != 0) std::exit(2);
  }
  if (policy.setting != nullptr) setenv("FILAMORPH_HEAP_POLICY", policy.setting, 1);
  keepFreedBlocksInTheHeap();
  std::exit(hugePageHeapReserve().bytes > 0 ? 1 : 0);
}

TEST(HeapPolicy, NoReserveUnderAnAddressSpaceLimitOrWhenTurnedOff) {
  const PolicyCase cases[] = {
      {false, nullptr, true},
      {false, "on", true},
      {false, "off", false},
      {true, nullptr, false},
  };
  for (const PolicyCase& policy : cases) {
    SCOPED_TRACE(policy.setting != nullptr ? policy.setting : policy.addressSpaceLimit ? "limited" : "unset");
    EXPECT_EXIT(exitWithReserve(policy), ::testing::ExitedWithCode(policy.reserves ? 1 : 0), "");
  }
}
#endif

}  // namespace
}  // namespace filamorph
