#ifndef FILAMORPH_TESTS_RECONSTRUCT_COUNTEDALLOCATION_H
#define FILAMORPH_TESTS_RECONSTRUCT_COUNTEDALLOCATION_H
// The bytes that operator new holds at once, counted in-process across all threads.

#include <cstdint>

namespace filamorph::testing {

// This test program replaces the global operator new and delete
// (CountedAllocation.cpp): every C++ allocation, of any thread, is counted.
class AllocationPeak {
 public:
  // Starts counting the peak from the bytes held now.
  AllocationPeak();
  // The most bytes held at once since construction, above those held then.
  uint64_t bytesAbove() const;

 private:
  int64_t start_;
};

}  // namespace filamorph::testing

#endif  // FILAMORPH_TESTS_RECONSTRUCT_COUNTEDALLOCATION_H
