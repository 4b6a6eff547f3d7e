#ifndef FILAMORPH_CODECFILE_CODEDBYTES_H
#define FILAMORPH_CODECFILE_CODEDBYTES_H
// The compressed file's writer and reader on bytes in memory.

#include <cstdint>
#include <vector>

#include "base/Status.h"
#include "contours/ContourCoder.h"

namespace filamorph {

// Compress to File into `bytes`; the writer's scratch fields of the model
// (chain codes, symbol counts and ranks) change as with a file.
Status writeCodedBytes(ContourCoder& coder, std::vector<uint8_t>& bytes,
                       ContourCoder::CodedFileSummary* summary = nullptr);

// The reading half of Open Coded Image on `bytes`; an unknown segment is
// refused as malformed, since no user is there to read a message.
Status readCodedBytes(const std::vector<uint8_t>& bytes, ContourCoder& coder);

}  // namespace filamorph

#endif  // FILAMORPH_CODECFILE_CODEDBYTES_H
