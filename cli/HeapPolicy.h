#ifndef FILAMORPH_CLI_HEAPPOLICY_H
#define FILAMORPH_CLI_HEAPPOLICY_H
// The command-line tool's heap: freed blocks kept, and the heap offered to transparent huge pages.

#include <cstddef>
#include <cstdint>

namespace filamorph {

// A run makes and frees planes and solver vectors of the image's size several
// times, and a fresh page costs far more than the work done on it: on a
// virtual machine each first touch of a 4 KiB page can trap to the host.
// So a short-lived process that calls this keeps every block in one heap,
// kept rather than given back, and offers that heap to transparent huge
// pages, which fault in 2 MiB at once:
//  - all threads share the main heap, and no block is mapped on its own;
//  - the heap grows once, now, by a reserve of address space (at most a
//    gigabyte and a quarter of the physical memory) that takes memory only
//    where touched, offered for huge pages; a process under an address-space
//    limit (RLIMIT_AS) gets no reserve, which would spend that limit;
//  - freed memory stays in the heap for the life of the process.
// A process that outgrows the reserve goes on with ordinary pages. Only the
// command-line tool and the benchmarks call it: never a library, the window
// or the Python module, whose host process owns its heap. Does nothing
// outside the GNU C library, where another allocator (a sanitizer's,
// Valgrind's) serves malloc, or when the environment sets
// FILAMORPH_HEAP_POLICY=off. Call before any other thread starts.
void keepFreedBlocksInTheHeap();

// The part of the reserve in whole huge pages, from `begin`, which was
// offered for them (the kernel may take the offer or not); no bytes when the
// heap got no reserve.
struct HeapReserve {
  std::uintptr_t begin = 0;
  std::size_t bytes = 0;
};
HeapReserve hugePageHeapReserve();

}  // namespace filamorph

#endif  // FILAMORPH_CLI_HEAPPOLICY_H
