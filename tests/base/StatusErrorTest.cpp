// Exceptions become a Status again at a boundary, each with its kind.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/StatusError.h"

namespace filamorph {
namespace {

// runStatusStep returns a StatusError's own kind and message unchanged. std::bad_alloc and
// std::runtime_error both become CodecStep, with a message built from the step's name: "out of
// memory while <step>" for the first, and "<step> failed: " followed by what() for the second.
TEST(StatusStep, GivesTheStatusOfWhatWasThrown) {
  const Status carried = runStatusStep("reading", []() -> Status {
    throw StatusError(ErrorKind::MalformedFile, "Cannot read x.flm: it holds no image size.");
  });
  EXPECT_EQ(carried.kind(), ErrorKind::MalformedFile);
  EXPECT_EQ(carried.message(), "Cannot read x.flm: it holds no image size.");

  const Status memory = runStatusStep("reconstructing the image", []() -> Status { throw std::bad_alloc(); });
  EXPECT_EQ(memory.kind(), ErrorKind::CodecStep);
  EXPECT_EQ(memory.message(), "out of memory while reconstructing the image");

  const Status other = runStatusStep("measuring", []() -> Status { throw std::runtime_error("no JPEG"); });
  EXPECT_EQ(other.kind(), ErrorKind::CodecStep);
  EXPECT_EQ(other.message(), "measuring failed: no JPEG");

  // A step that returns normally passes its own Status through.
  EXPECT_TRUE(runStatusStep("nothing", [] { return Status::success(); }).ok());
}

}  // namespace
}  // namespace filamorph
