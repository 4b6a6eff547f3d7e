/*
 * Checks and writes a subcommand's OUT argument. The check functions run before any work and
 * refuse an empty name, a missing folder and a folder given as OUT; for images they also refuse
 * any extension but .pgm or .bmp. writeFileOutput lets a caller's writer fill a temporary file.
 * For "-" that staging file is copied to standard output afterwards. Otherwise a ReplacingFile is
 * committed over OUT only after the writer succeeds, and a failure status is renamed to name OUT.
 */
#include "cli/OutputFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/FileReplace.h"
#include "base/Messages.h"
#include "base/StatusError.h"
#include "base/TemporaryFile.h"
#include "cli/ExitCodes.h"
#include "cli/StandardStreams.h"
#include "image/GrayImageFile.h"

namespace filamorph::cli {
namespace {

constexpr const char* kStandardStream = "-";

// The extension is lower-cased, so "a.BMP" and "a.bmp" are judged alike; a name without a dot
// gives an empty extension, which checkImageOutput refuses.
std::string lowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

void requireSuccess(const Status& status) {
  throwIfFailed(status);
}

// A writer given a temporary name reports that name; the user knows only OUT.
void requireWritten(const Status& status, const std::string& temporary, const std::string& out) {
  if (!status) throw StatusError(status.withPathNamed(temporary, out));
}

}  // namespace

void checkFileOutput(const std::string& out) {
  if (out == kStandardStream) return;
  if (out.empty()) throw StatusError(ErrorKind::InvalidArgument, "the output file name is empty");
  const std::filesystem::path folder = std::filesystem::path(out).parent_path();
  std::error_code error;
  // The error_code overload of is_directory returns false instead of throwing, so a folder that
  // cannot be inspected is reported as missing.
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    throw StatusError(ErrorKind::InputOutput, "cannot write " + out + ": no folder " + folder.string());
  }
  if (std::filesystem::is_directory(out, error)) {
    throw StatusError(ErrorKind::InputOutput, "cannot write " + out + ": it is a folder");
  }
}

void checkImageOutput(const std::string& out) {
  if (out != kStandardStream) {
    const std::string extension = lowerExtension(out);
    if (extension != ".pgm" && extension != ".bmp") {
      throw StatusError(
          ErrorKind::InvalidArgument,
          "cannot write " + out + ": an image must end in .pgm or .bmp, or be - for PGM on standard output");
    }
  }
  checkFileOutput(out);
}

bool isBitmapOutput(const std::string& out) {
  return out != kStandardStream && lowerExtension(out) == ".bmp";
}

void writeImageOutput(const std::string& out, const Plane<uint8_t>& gray) {
  requireSuccess(writeGrayImageFile(out, gray));
}

void writeFileOutput(const std::string& out, const std::function<Status(const std::string& path)>& writeFile) {
  if (out == kStandardStream) {
    // The whole output is written to a file first and copied only afterwards, because
    // requireWritten throws before the copy: a failed writer sends nothing to standard output.
    const TemporaryFile staging;
    requireSuccess(staging.status());
    const MessagesNamingPath naming(staging.path(), "standard output");
    requireWritten(writeFile(staging.path()), staging.path(), "standard output");
    copyFileToStandardOutput(staging.path());
    return;
  }
  ReplacingFile target(out);
  if (target.temporaryPath().empty()) requireSuccess(target.commit());
  const MessagesNamingPath naming(target.temporaryPath(), out);
  // The writer's status is checked before commit, so a failed write never reaches the commit that
  // moves the temporary file to OUT.
  requireWritten(writeFile(target.temporaryPath()), target.temporaryPath(), out);
  requireSuccess(target.commit());
}

void writeTextOutput(const std::string& out, const std::string& text) {
  writeFileOutput(out, [&](const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
      return Status::failure(ErrorKind::InputOutput, "Cannot write " + path + ": " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // errno is saved right after fwrite because fclose may overwrite it. When fwrite succeeded but
    // fclose failed, the message takes fclose's errno instead.
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
      return Status::failure(ErrorKind::InputOutput,
                             "Cannot write " + path + ": " + std::strerror(written ? errno : writeError));
    }
    return Status::success();
  });
}

}  // namespace filamorph::cli
