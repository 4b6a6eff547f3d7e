// Global operator new and delete for this test program: each block carries
// its size before it, so that the bytes held and their peak are known.

#include "reconstruct/CountedAllocation.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace filamorph::testing {
namespace {

// The sum of the requested sizes of all live counted blocks; headers and padding are not included.
std::atomic<int64_t> heldBytes{0};
// The highest value heldBytes has reached since the last AllocationPeak reset it.
std::atomic<int64_t> peakBytes{0};

// Room before each block for its size and the room's own length; a multiple
// of every alignment asked for, so that the block stays aligned.
std::size_t headerFor(std::size_t alignment) {
  return std::max(alignment, alignof(std::max_align_t));
}

void* allocateCounted(std::size_t bytes, std::size_t alignment) {
  const std::size_t header = headerFor(alignment);
  // Rounds bytes + header up to a multiple of the alignment, as aligned_alloc needs. For 100 bytes
  // at alignment 64: header 64, total (100+64+63)/64·64 = 192.
  const std::size_t total = (bytes + header + alignment - 1) / alignment * alignment;
  void* raw = alignment > alignof(std::max_align_t) ? std::aligned_alloc(alignment, total) : std::malloc(total);
  if (raw == nullptr) return nullptr;
  // The header's last word keeps its own length and the word before it the requested size;
  // releaseCounted reads both back.
  auto* block = static_cast<unsigned char*>(raw) + header;
  reinterpret_cast<std::size_t*>(block)[-1] = header;
  reinterpret_cast<std::size_t*>(block)[-2] = bytes;
  // `held` is the total after this block is added.
  const int64_t held = heldBytes.fetch_add(static_cast<int64_t>(bytes)) + static_cast<int64_t>(bytes);
  int64_t peak = peakBytes.load();
  // Raises the peak to `held` unless another thread has already set it higher. A failed
  // compare_exchange_weak reloads `peak`, so the loop rechecks against the newer value.
  while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
  }
  return block;
}

void* allocateOrThrow(std::size_t bytes, std::size_t alignment) {
  if (void* block = allocateCounted(bytes, alignment)) return block;
  throw std::bad_alloc();
}

// Deleting null does nothing. The raw pointer that malloc or aligned_alloc returned is block −
// header.
void releaseCounted(void* block) {
  if (block == nullptr) return;
  const std::size_t header = static_cast<std::size_t*>(block)[-1];
  heldBytes.fetch_sub(static_cast<int64_t>(static_cast<std::size_t*>(block)[-2]));
  std::free(static_cast<unsigned char*>(block) - header);
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

}  // namespace

// Restarts the peak at the bytes held now, so earlier peaks do not count.
AllocationPeak::AllocationPeak() : start_(heldBytes.load()) {
  peakBytes.store(start_);
}

uint64_t AllocationPeak::bytesAbove() const {
  // Clamped at zero in case the peak was reset below `start_` after construction.
  return static_cast<uint64_t>(std::max<int64_t>(peakBytes.load() - start_, 0));
}

}  // namespace filamorph::testing

using filamorph::testing::allocateCounted;
using filamorph::testing::allocateOrThrow;
using filamorph::testing::kDefault;
using filamorph::testing::releaseCounted;

// The plain and nothrow forms use the default alignment; only the throwing forms turn a failed
// allocation into bad_alloc.
void* operator new(std::size_t bytes) { return allocateOrThrow(bytes, kDefault); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes, kDefault); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocateCounted(bytes, kDefault); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocateCounted(bytes, kDefault); }
void* operator new(std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
  return allocateOrThrow(bytes, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateCounted(bytes, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateCounted(bytes, static_cast<std::size_t>(alignment));
}
// Each delete form ignores its size and alignment arguments, because the block's header already
// holds both.
void operator delete(void* block) noexcept { releaseCounted(block); }
void operator delete[](void* block) noexcept { releaseCounted(block); }
void operator delete(void* block, std::size_t) noexcept { releaseCounted(block); }
void operator delete[](void* block, std::size_t) noexcept { releaseCounted(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { releaseCounted(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { releaseCounted(block); }
void operator delete(void* block, std::align_val_t) noexcept { releaseCounted(block); }
void operator delete[](void* block, std::align_val_t) noexcept { releaseCounted(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { releaseCounted(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { releaseCounted(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { releaseCounted(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { releaseCounted(block); }
