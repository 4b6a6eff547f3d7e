#ifndef FILAMORPH_FUZZ_FUZZSUPPORT_H
#define FILAMORPH_FUZZ_FUZZSUPPORT_H
// What the fuzz targets share: a check that stops the run, silence, and coded input read from memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Messages.h"
#include "codecfile/BitFile.h"

namespace filamorph::fuzz {

// A broken invariant is a finding: trap, so that the fuzzer keeps the input.
inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

// The readers report refusals through the message handler; a fuzz run refuses millions.
inline void silenceMessages() {
  static const bool quiet = (setMessageHandler([](const std::string&, MessageSeverity) {}), true);
  (void)quiet;
}

// Opens the bytes as a coded stream to read, as a file would be; false for no bytes.
inline bool openInMemory(const uint8_t* data, std::size_t size, BitFile& file) {
  if (size == 0) return false;
  std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (stream == nullptr) return false;
  require(file.openStream(stream, false));
  return true;
}

}  // namespace filamorph::fuzz

#endif  // FILAMORPH_FUZZ_FUZZSUPPORT_H
