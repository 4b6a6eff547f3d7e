// The Python module filamorph: encode, decode, analyse and info on NumPy arrays and bytes.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/BuildVersion.h"
#include "base/TextFormat.h"
#include "commands/RateTargetOutcome.h"
#include "python/CodecCalls.h"
#include "python/NumpyConversion.h"

namespace py = pybind11;
using namespace py::literals;

namespace filamorph::python {
namespace {

// The exception type follows the failure's kind, never its wording.
[[noreturn]] void raise(const Status& status) {
  // The message passes through unchanged; only the Python exception type depends on the kind.
  switch (status.kind()) {
    case ErrorKind::MalformedFile:
    case ErrorKind::InvalidArgument:
      throw py::value_error(status.message());
    case ErrorKind::UnsupportedPixelFormat:
      throw py::type_error(status.message());
    case ErrorKind::InputOutput:
      // OSError is set on the interpreter and then rethrown as already set.
      PyErr_SetString(PyExc_OSError, status.message().c_str());
      throw py::error_already_set();
    case ErrorKind::None:
    case ErrorKind::CodecStep:
    case ErrorKind::Cancelled:
      // These kinds fall through to std::runtime_error, which pybind11 raises as RuntimeError.
      break;
  }
  throw std::runtime_error(status.message());
}

// Called after the interpreter lock is taken back, since raising creates Python objects.
void require(const Status& status) {
  if (!status) raise(status);
}

ContourChoice choiceOf(const std::optional<int64_t>& keep, const std::array<double, 3>& weights) {
  ContourChoice choice;
  // keep=None keeps every contour and ignores the weights, which are therefore not checked.
  if (!keep) {
    choice.keepAll = true;
    return choice;
  }
  // The range is checked before the narrowing to int32_t.
  if (*keep < 0 || *keep > INT32_MAX) {
    throw py::value_error("keep must be a count from 0 up, or None for every contour");
  }
  choice.number = static_cast<int32_t>(*keep);
  for (double weight : weights) {
    if (!std::isfinite(weight) || weight < 0.0) throw py::value_error("the weights must be finite numbers from 0 up");
  }
  // The weights are narrowed to float after the finiteness check.
  choice.lengthWeight = static_cast<float>(weights[0]);
  choice.curvatureWeight = static_cast<float>(weights[1]);
  choice.contrastWeight = static_cast<float>(weights[2]);
  return choice;
}

std::string bytesOf(const py::handle& data) {
  // bytearray is looked up in builtins on each call.
  if (!py::isinstance<py::bytes>(data) && !py::isinstance(data, py::module_::import("builtins").attr("bytearray")) &&
      !py::isinstance<py::memoryview>(data)) {
    throw py::type_error("the coded data must be bytes, bytearray or memoryview");
  }
  // Copying into a std::string leaves the bytes owned by C++ while the interpreter lock is
  // released.
  return py::bytes(py::module_::import("builtins").attr("bytes")(data)).cast<std::string>();
}

// This is a view into the string, valid only while that string lives.
std::span<const uint8_t> spanOf(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// What optimise=True aims at: at most one target, each a positive finite number.
RateTarget targetOf(const std::optional<int64_t>& size, const std::optional<double>& bitsPerPixel,
                    const std::optional<double>& psnr, const std::optional<double>& multiplier) {
  // Each optional that is set counts as 1, so two targets give 2 and are refused.
  const int given = size.has_value() + bitsPerPixel.has_value() + psnr.has_value() + multiplier.has_value();
  if (given > 1) throw py::value_error("give at most one of target_size, target_bpp, target_psnr and multiplier");
  if (size) {
    if (*size <= 0) throw py::value_error("target_size must be a whole number of bytes from 1 up");
    // The byte count is passed as a double.
    return RateTarget::bytes(static_cast<double>(*size));
  }
  const auto positive = [](const char* name, double value) {
    if (!std::isfinite(value) || value <= 0.0)
      throw py::value_error(std::string(name) + " must be a positive finite number");
    return value;
  };
  if (bitsPerPixel) return RateTarget::bitsPerPixel(positive("target_bpp", *bitsPerPixel));
  if (psnr) return RateTarget::psnr(positive("target_psnr", *psnr));
  if (multiplier) return RateTarget::multiplier(positive("multiplier", *multiplier));
  // With no target given, the default RateTarget is used.
  return RateTarget{};
}

// A target that could not be reached is a warning, as the command line's
// stderr line is: the bytes are still the nearest choice.
void warnOfMissedTarget(const OptimiseSettings& settings, const OptimiseReport& report) {
  // A tones-only run keeps the file's size, so it has no target to miss.
  if (settings.tonesOnly || rateTargetMet(settings.target, report)) return;
  const std::string message =
      format("the target could not be reached: the nearest choice is %ju bytes (%.3f bpp, %.2f dB)",
             static_cast<std::uintmax_t>(report.bytes), report.bitsPerPixel, report.expectedPsnr);
  // PyErr_WarnEx returns non-zero when a filter turns the warning into an error, and that error
  // then propagates.
  if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

py::bytes encode(const py::handle& image, const std::optional<int64_t>& keep, const std::array<double, 3>& weights,
                 bool optimise, const std::optional<int64_t>& targetSize, const std::optional<double>& targetBpp,
                 const std::optional<double>& targetPsnr, const std::optional<double>& multiplier, bool tonesOnly) {
  // The image is converted before any argument checks, so a bad array fails first.
  const Bitmap picture = bitmapOf(image);
  const bool aimed = targetSize || targetBpp || targetPsnr || multiplier;
  if ((aimed || tonesOnly) && !optimise) {
    throw py::value_error(
        "target_size, target_bpp, target_psnr, multiplier and tones_only choose how to optimise: give optimise=True");
  }
  if (aimed && tonesOnly) throw py::value_error("tones_only keeps the file's size: it takes no target");
  const ContourChoice choice = choiceOf(keep, weights);
  // When optimising without tones_only, any choice other than a default ContourChoice is refused.
  if (optimise && !tonesOnly && !(choice == ContourChoice{})) {
    throw py::value_error(
        "keep and weights choose the perceptual selection, which optimise=True replaces unless tones_only=True");
  }
  OptimiseSettings settings;
  // targetOf runs even for tones_only; with no target given, it returns the default RateTarget.
  settings.target = targetOf(targetSize, targetBpp, targetPsnr, multiplier);
  settings.tonesOnly = tonesOnly;
  std::vector<uint8_t> coded;
  OptimiseReport report;
  Status status;
  {
    // Only C++ values are touched inside this block.
    py::gil_scoped_release unlocked;
    status =
        optimise ? optimisePicture(picture, settings, choice, coded, report) : encodePicture(picture, choice, coded);
  }
  require(status);
  // The warning is issued only after the call has succeeded.
  if (optimise) warnOfMissedTarget(settings, report);
  return py::bytes(reinterpret_cast<const char*>(coded.data()), coded.size());
}

py::array_t<uint8_t> decode(const py::handle& data, const std::string& solver) {
  // The solver name is checked before the coded data is copied.
  const std::optional<Solver> chosen = parseSolver(solver);
  if (!chosen) throw py::value_error("unknown solver \"" + solver + "\": give \"exact\" or \"converged\"");
  const std::string coded = bytesOf(data);
  Plane<uint8_t> image;
  Status status;
  {
    py::gil_scoped_release unlocked;
    status = decodeCodedFile(spanOf(coded), *chosen, image);
  }
  require(status);
  return arrayOf(image);
}

py::object analyse(const py::handle& image, const std::optional<int64_t>& keep, const std::array<double, 3>& weights) {
  const Bitmap picture = bitmapOf(image);
  const ContourChoice choice = choiceOf(keep, weights);
  PictureAnalysis analysis;
  Status status;
  {
    py::gil_scoped_release unlocked;
    status = analysePicture(picture, choice, analysis);
  }
  require(status);
  // A SimpleNamespace gives attribute access to the seven results.
  return py::module_::import("types").attr("SimpleNamespace")(
      "gray"_a = arrayOf(analysis.gray), "smoothed"_a = arrayOf(analysis.smoothed), "edges"_a = arrayOf(analysis.edges),
      "contours"_a = contourTableOf(analysis.contours), "points"_a = pointTableOf(analysis.contours),
      "depth"_a = arrayOf(analysis.depth), "sparseness"_a = arrayOf(analysis.sparseness));
}

py::dict info(const py::handle& data) {
  const std::string coded = bytesOf(data);
  CodedFileInfo facts;
  Status status;
  {
    py::gil_scoped_release unlocked;
    status = describeCodedFile(spanOf(coded), facts);
  }
  require(status);
  // bits_per_pixel is computed from the file's facts when the dict is built.
  return py::dict("width"_a = facts.width, "height"_a = facts.height, "contours"_a = facts.contours,
                  "points"_a = facts.points, "bytes"_a = facts.bytes, "bits_per_pixel"_a = facts.bitsPerPixel());
}

}  // namespace
}  // namespace filamorph::python

PYBIND11_MODULE(filamorph, module) {
  using namespace filamorph::python;
  module.doc() =
      "Filamorph Codec: contour-based coding of gray-level images, with the results of the filamorph command "
      "line bit for bit.";
  module.attr("__version__") = filamorph::versionText();
  // Python needs the default weights as a three-element array.
  const std::array<double, 3> defaultWeights{filamorph::kDefaultSelectionWeights.length,
                                             filamorph::kDefaultSelectionWeights.curvature,
                                             filamorph::kDefaultSelectionWeights.contrast};
  // encode's keep defaults to kFileContourLimit, while analyse's defaults to None, every contour.
  module.def("encode", &encode, "image"_a, "keep"_a = filamorph::kFileContourLimit, "weights"_a = defaultWeights,
             "optimise"_a = false, "target_size"_a = py::none(), "target_bpp"_a = py::none(),
             "target_psnr"_a = py::none(), "multiplier"_a = py::none(), "tones_only"_a = false,
             "Code a uint8 image (2-D gray plane, or H x W x 3 RGB converted with the 24-bit import weights) into "
             "the bytes of a .flm file, as `filamorph encode --keep KEEP --weights L,C,K`; keep=None keeps every "
             "contour (`--keep all`). optimise=True runs the optimising encoder instead of the selection, as "
             "`filamorph encode --optimise`, aiming at one of target_size (bytes), target_bpp, target_psnr (dB of "
             "the converged reconstruction) or multiplier; a target it cannot reach gives the nearest choice and a "
             "RuntimeWarning saying what that is. tones_only=True (with optimise=True) optimises only the stored "
             "gray values of the keep selection, as `--optimise --tones-only`: the plain file's size.");
  // The solver name is parsed inside decode, which accepts "exact" or "converged".
  module.def("decode", &decode, "data"_a, "solver"_a = "exact",
             "Rebuild the 2-D uint8 image of coded bytes, as `filamorph decode`. The dither generator starts at 1 "
             "on every call.");
  module.def("analyse", &analyse, "image"_a, "keep"_a = py::none(), "weights"_a = defaultWeights,
             "The stage results of an image, as the dump commands give them: gray, smoothed, edges (codes 0 and "
             "250), contours and points (structured arrays with the columns of `dump contours` and `dump points`), "
             "depth and sparseness.");
  module.def("info", &info, "data"_a,
             "What coded bytes hold: width, height, contours, points, bytes and bits_per_pixel, as `filamorph "
             "info`.");
}
