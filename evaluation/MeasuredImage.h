#ifndef FILAMORPH_EVALUATION_MEASUREDIMAGE_H
#define FILAMORPH_EVALUATION_MEASUREDIMAGE_H
// What every measurement of one image records: its name, the program, its
// size, how it failed and what the codec said; and the run that records them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Status.h"

namespace filamorph::evaluation {

class ImageCoder;

struct MeasuredImage {
  std::string name;   // the path as given
  std::string build;  // versionText() of the program that measured it
  int32_t width = 0;
  int32_t height = 0;
  ErrorKind failure = ErrorKind::None;
  std::string error;
  // Texts the codec showed while this image was measured (e.g. contours
  // left out of a file), when a MessageRoute is installed; the temporary
  // coded files are named by their settings.
  std::vector<std::string> messages;

  bool ok() const { return failure == ErrorKind::None; }
};

// Names result after path and this program, then runs measure, collecting
// the codec's messages (with coder's file names) and recording a failure
// (an exception, what being what was done) instead of throwing it.
void runMeasurement(MeasuredImage& result, const std::string& path, const ImageCoder& coder, const std::string& what,
                    const std::function<void()>& measure);

// heading and then a "name: message" line for every message of every
// result, after an empty line; nothing when there is no message.
template <typename Result>
std::string messageLines(const std::vector<Result>& results, const std::string& heading) {
  std::string lines;
  for (const MeasuredImage& result : results) {
    for (const std::string& message : result.messages) lines += result.name + ": " + message + "\n";
  }
  return lines.empty() ? lines : "\n" + heading + "\n" + lines;
}

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_MEASUREDIMAGE_H
