#ifndef FILAMORPH_BASE_STATUSERROR_H
#define FILAMORPH_BASE_STATUSERROR_H
// The one exception of the codec: a failed Status carried through code that cannot return one.

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Status.h"

namespace filamorph {

// Thrown where a Status cannot be returned (deep in a command, a measurement)
// and caught where one is wanted again (runStatusStep). An empty message means
// that the user has been told already, e.g. by the codec's own message.
class StatusError : public std::runtime_error {
 public:
  explicit StatusError(Status failure) : std::runtime_error(failure.message()), status_(std::move(failure)) {}
  StatusError(ErrorKind kind, std::string message) : StatusError(Status::failure(kind, std::move(message))) {}
  const Status& status() const { return status_; }

 private:
  Status status_;
};

inline void throwIfFailed(const Status& status) {
  if (!status) throw StatusError(status);
}

// Runs `step` (returning Status) and gives its Status: the boundary where
// exceptions become a Status again. A StatusError thrown inside gives the
// Status it carries; running out of memory, or any other exception, a
// CodecStep failure naming what was being done.
template <typename Step>
Status runStatusStep(const std::string& what, Step&& step) {
  try {
    return step();
  } catch (const StatusError& error) {
    return error.status();
  } catch (const std::bad_alloc&) {
    return Status::failure(ErrorKind::CodecStep, "out of memory while " + what);
  } catch (const std::exception& error) {
    return Status::failure(ErrorKind::CodecStep, what + " failed: " + error.what());
  }
}

}  // namespace filamorph

#endif  // FILAMORPH_BASE_STATUSERROR_H
