/*
 * Moves data between the process's standard streams and files on disk, so the codec can always
 * work on paths. Standard input is spooled into a temporary file before coding, and a finished
 * output file is copied back to standard output. Both directions share one chunked copy loop and
 * throw an input/output StatusError when opening, copying or closing fails.
 */
#include "cli/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/StatusError.h"
#include "cli/ExitCodes.h"

namespace filamorph::cli {
namespace {

// Closes a stream when it goes out of scope.
struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using OwnedStream = std::unique_ptr<std::FILE, StreamCloser>;

// Copies everything from source to destination; false on a read or write error.
bool copyStream(std::FILE* source, std::FILE* destination) {
  // A 64 KiB buffer. The loop ends on the first short read, which fread returns both at end of
  // file and on error; ferror tells the two apart.
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, destination) != got) return false;
    if (got < buffer.size()) return std::ferror(source) == 0;
  }
}

}  // namespace

void copyStandardInputTo(const TemporaryFile& file) {
  // A temporary file that could not be made carries its failure in status(), and that failure is
  // rethrown before anything is opened.
  if (!file.status()) throw StatusError(file.status());
  OwnedStream destination(std::fopen(file.path().c_str(), "wb"));
  if (!destination) throw StatusError(ErrorKind::InputOutput, "cannot spool standard input: " + file.path());
  if (!copyStream(stdin, destination.get())) {
    throw StatusError(ErrorKind::InputOutput, "cannot read standard input");
  }
  // release() takes the stream from the closer so it is not closed twice. The result is checked
  // because buffered data may fail to reach the disk only at close.
  if (std::fclose(destination.release()) != 0) {
    throw StatusError(ErrorKind::InputOutput, "cannot spool standard input: " + file.path());
  }
}

void copyFileToStandardOutput(const std::string& path) {
  OwnedStream source(std::fopen(path.c_str(), "rb"));
  if (!source) throw StatusError(ErrorKind::InputOutput, "cannot read back " + path);
  // The flush makes a write failure show up here instead of at exit.
  if (!copyStream(source.get(), stdout) || std::fflush(stdout) != 0) {
    throw StatusError(ErrorKind::InputOutput, std::string("cannot write standard output: ") + std::strerror(errno));
  }
}

}  // namespace filamorph::cli
