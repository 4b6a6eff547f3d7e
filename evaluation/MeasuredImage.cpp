/*
 * Fills a MeasuredImage around one measuring step: its name and build first, then the step, with a
 * failure kept as its kind and text and the codec's messages gathered while the step ran.
 */
#include "evaluation/MeasuredImage.h"

#include <utility>

#include "base/BuildVersion.h"
#include "base/StatusError.h"
#include "evaluation/ImageCoder.h"
#include "evaluation/MessageRoute.h"

namespace filamorph::evaluation {

void runMeasurement(MeasuredImage& result, const std::string& path, const ImageCoder& coder, const std::string& what,
                    const std::function<void()>& measure) {
  result.name = path;
  result.build = versionText();
  std::vector<std::string> messages;
  const Status measured = runStatusStep(what, [&] {
    const CollectedMessages collected(messages);
    measure();
    return Status::success();
  });
  if (!measured) {
    result.failure = measured.kind();
    result.error = measured.message();
  }
  // Messages are kept even when the step failed, and coder rewrites each one's temporary file
  // names.
  for (std::string& message : messages) result.messages.push_back(coder.withFileNames(std::move(message)));
}

}  // namespace filamorph::evaluation
