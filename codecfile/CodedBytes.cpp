/*
 * Runs the coder's compressed-file writer and reader against memory streams, so an image is coded
 * into, or read from, a byte vector without touching disk. Writing goes through an open_memstream
 * stream whose growing buffer is copied out after the stream is closed. Reading wraps the given
 * bytes in a read-only fmemopen stream.
 */
#include "codecfile/CodedBytes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "codecfile/BitFile.h"

namespace filamorph {
namespace {

constexpr const char* kMemoryName = "the coded bytes";

Status memoryFailure() {
  return Status::failure(ErrorKind::CodecStep, "out of memory while coding in memory");
}

}  // namespace

Status writeCodedBytes(ContourCoder& coder, std::vector<uint8_t>& bytes, ContourCoder::CodedFileSummary* summary) {
  char* data = nullptr;
  std::size_t length = 0;
  std::FILE* sink = open_memstream(&data, &length);
  BitFile file;
  if (!file.openStream(sink, true)) return memoryFailure();
  Status written = coder.writeCodedStream(file, kMemoryName, summary);
  // The stream's buffer is only final once it is closed.
  const bool closed = file.closeFile();
  // From here on, the memstream buffer is freed on every return, whether or not the write
  // succeeded.
  const std::unique_ptr<char, decltype(&std::free)> buffer(data, &std::free);
  // A coder failure is reported ahead of a close failure.
  if (!written) return written;
  if (!closed) return memoryFailure();
  bytes.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + length);
  return Status::success();
}

Status readCodedBytes(const std::vector<uint8_t>& bytes, ContourCoder& coder) {
  if (bytes.empty())
    return Status::failure(ErrorKind::MalformedFile, "Cannot read " + std::string(kMemoryName) + ": it is empty.");
  // fmemopen reads without writing, whatever its pointer's constness says.
  std::FILE* source = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
  BitFile file;
  if (!file.openStream(source, false)) return memoryFailure();
  CodedFileReading reading;
  // An unknown marker fails the read instead of silently ending it.
  reading.unknownSegmentIsMalformed = true;
  Status read = coder.readCodedStream(file, kMemoryName, reading);
  file.closeFile();
  return read;
}

}  // namespace filamorph
