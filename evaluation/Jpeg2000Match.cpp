/*
 * Codes gray planes as raw JPEG 2000 codestreams with OpenJPEG, entirely in memory, and decodes
 * them back. It also searches for the largest codestream that fits a byte target. OpenJPEG handles
 * are owned by unique_ptrs with matching closers, and a codec's error messages collect in a string
 * that fail puts into the thrown runtime_error. MemoryStream supplies OpenJPEG's read, write, skip
 * and seek callbacks over a byte vector. encodeGrayJpeg2000 codes one quality layer limited by a
 * compression ratio and strips the comment segments from the main header. matchJpeg2000Size calls
 * it repeatedly, doubling, halving or bisecting the byte budget, then decodes the chosen file.
 */
#include "evaluation/Jpeg2000Match.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace filamorph::evaluation {
namespace {

constexpr int kMostResolutions = 6;  // OpenJPEG's default: five wavelet levels

// Each closer lets unique_ptr free its OpenJPEG object with the library's own destroy function on
// every exit, including throws.
struct CodecCloser {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamCloser {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageCloser {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecCloser>;
using Stream = std::unique_ptr<opj_stream_t, StreamCloser>;
using Image = std::unique_ptr<opj_image_t, ImageCloser>;

// The library's error messages, for the exception that reports them.
void collectError(const char* message, void* data) {
  // data is the errors string that makeCodec registered; trailing newlines and spaces are trimmed,
  // and messages are joined with "; ".
  std::string& errors = *static_cast<std::string*>(data);
  std::string text(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!errors.empty()) errors += "; ";
  errors += text;
}
void ignoreMessage(const char*, void*) {}

Codec makeCodec(opj_codec_t* codec, std::string& errors) {
  if (!codec) throw std::runtime_error("OpenJPEG: cannot make a codec");
  // The handler keeps the address of errors, so errors must outlive codec; both callers declare
  // errors before their codec.
  opj_set_error_handler(codec, collectError, &errors);
  // Warnings and info are discarded, so only errors reach the exception text.
  opj_set_warning_handler(codec, ignoreMessage, nullptr);
  opj_set_info_handler(codec, ignoreMessage, nullptr);
  return Codec(codec);
}

[[noreturn]] void fail(const std::string& what, const std::string& errors) {
  throw std::runtime_error("OpenJPEG: " + what + (errors.empty() ? "" : ": " + errors));
}

// A codestream in memory, written or read through OpenJPEG's stream callbacks.
struct MemoryStream {
  std::vector<uint8_t> bytes;
  std::size_t position = 0;

  static OPJ_SIZE_T write(void* buffer, OPJ_SIZE_T count, void* data) {
    auto& self = *static_cast<MemoryStream*>(data);
    // The buffer grows to cover position plus count, so writing after a seek back overwrites in
    // place; the whole count is always reported as written.
    if (self.bytes.size() < self.position + count) self.bytes.resize(self.position + count);
    std::memcpy(self.bytes.data() + self.position, buffer, count);
    self.position += count;
    return count;
  }
  static OPJ_SIZE_T read(void* buffer, OPJ_SIZE_T count, void* data) {
    auto& self = *static_cast<MemoryStream*>(data);
    // At or past the end it returns (OPJ_SIZE_T)-1, which OpenJPEG's stream takes as the end of
    // the data.
    if (self.position >= self.bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t taken = std::min<std::size_t>(count, self.bytes.size() - self.position);
    std::memcpy(buffer, self.bytes.data() + self.position, taken);
    self.position += taken;
    return taken;
  }
  static OPJ_OFF_T skip(OPJ_OFF_T count, void* data) {
    auto& self = *static_cast<MemoryStream*>(data);
    // Only a backward skip past the start fails. A forward skip may move position beyond the end,
    // after which read reports the end of the data and write extends the buffer.
    if (count < 0 && static_cast<std::size_t>(-count) > self.position) return -1;
    self.position = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(self.position) + count);
    return count;
  }
  static OPJ_BOOL seek(OPJ_OFF_T to, void* data) {
    auto& self = *static_cast<MemoryStream*>(data);
    // A negative target is refused; any other target is accepted, even beyond the end.
    if (to < 0) return OPJ_FALSE;
    self.position = static_cast<std::size_t>(to);
    return OPJ_TRUE;
  }
};

Stream makeStream(MemoryStream& memory, bool input) {
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
  if (!stream) throw std::runtime_error("OpenJPEG: cannot make a stream");
  // The stream holds a plain pointer to memory with no free function, so memory must outlive it;
  // both callers declare memory before the stream.
  opj_stream_set_user_data(stream, &memory, nullptr);
  if (input) {
    opj_stream_set_read_function(stream, MemoryStream::read);
    // An input stream is told the total length, so the decoder knows where the codestream ends.
    opj_stream_set_user_data_length(stream, memory.bytes.size());
  } else {
    opj_stream_set_write_function(stream, MemoryStream::write);
  }
  opj_stream_set_skip_function(stream, MemoryStream::skip);
  opj_stream_set_seek_function(stream, MemoryStream::seek);
  return Stream(stream);
}

Image grayImage(const Plane<uint8_t>& gray) {
  opj_image_cmptparm_t component{};
  component.dx = 1;
  component.dy = 1;
  component.w = static_cast<OPJ_UINT32>(gray.cols());
  component.h = static_cast<OPJ_UINT32>(gray.rows());
  component.prec = 8;
  component.sgnd = 0;
  // One unsigned 8-bit gray component at full resolution, no subsampling.
  Image image(opj_image_create(1, &component, OPJ_CLRSPC_GRAY));
  if (!image) throw std::runtime_error("OpenJPEG: cannot make an image");
  // The image's extent is set to the component's size, with the origin at zero.
  image->x1 = component.w;
  image->y1 = component.h;
  OPJ_INT32* samples = image->comps[0].data;
  // Samples are copied as ints in the plane's own order.
  for (std::size_t i = 0; i < gray.size(); ++i) samples[i] = gray.data()[i];
  return image;
}

// As many resolutions as OpenJPEG's default, but never more than the
// smaller side halves into.
int resolutionsFor(const Plane<uint8_t>& gray) {
  int resolutions = 1;
  while (resolutions < kMostResolutions && (std::min(gray.rows(), gray.cols()) >> resolutions) > 0) ++resolutions;
  return resolutions;
}

// OpenJPEG's main header carries a comment naming the library (39 bytes):
// nothing a decoder needs, and a fifth of the smallest files compared, so it
// goes. The segments after it keep their meaning: no marker points into the
// main header.
void removeComments(std::vector<uint8_t>& codestream) {
  constexpr uint8_t kComment = 0x64;
  constexpr uint8_t kStartOfTile = 0x90;
  // Each segment is 0xFF, a marker byte, and a big-endian length that counts itself but not the
  // marker, hence the added 2: a length field of 10 means 12 bytes. The walk stops at a start of
  // tile, at a byte other than 0xFF, or at a segment that would run past the end.
  std::size_t at = 2;  // past the start of codestream
  while (at + 4 <= codestream.size() && codestream[at] == 0xFF && codestream[at + 1] != kStartOfTile) {
    const std::size_t length = 2 + (static_cast<std::size_t>(codestream[at + 2]) << 8 | codestream[at + 3]);
    if (at + length > codestream.size()) return;
    // After an erase, at stays where it is, because the next segment has moved into the erased
    // one's place.
    if (codestream[at + 1] == kComment) {
      codestream.erase(codestream.begin() + static_cast<std::ptrdiff_t>(at),
                       codestream.begin() + static_cast<std::ptrdiff_t>(at + length));
    } else {
      at += length;
    }
  }
}

}  // namespace

std::vector<uint8_t> encodeGrayJpeg2000(const Plane<uint8_t>& gray, double compressionRatio) {
  // An empty plane is refused before OpenJPEG sees it.
  if (gray.size() == 0) throw std::runtime_error("OpenJPEG: the plane is empty");
  std::string errors;
  const Codec codec = makeCodec(opj_create_compress(OPJ_CODEC_J2K), errors);
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // irreversible selects the lossy 9/7 wavelet; with cp_disto_alloc, tcp_rates[0] is the ratio of
  // raw to coded size for the single layer.
  parameters.irreversible = 1;
  parameters.numresolution = resolutionsFor(gray);
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  // A ratio of 1 or less keeps every coding pass.
  parameters.tcp_rates[0] = compressionRatio > 1.0 ? static_cast<float>(compressionRatio) : 0.0f;
  Image image = grayImage(gray);
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) fail("cannot set up the encoder", errors);

  MemoryStream memory;
  const Stream stream = makeStream(memory, false);
  // The chain stops at the first failing stage, and the collected errors go into the exception.
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get())) {
    fail("cannot code the plane", errors);
  }
  // The comments are stripped from the finished stream, so the sizes that callers compare are
  // those of the returned bytes.
  removeComments(memory.bytes);
  return std::move(memory.bytes);
}

Plane<uint8_t> decodeGrayJpeg2000(const std::vector<uint8_t>& file) {
  std::string errors;
  const Codec codec = makeCodec(opj_create_decompress(OPJ_CODEC_J2K), errors);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) fail("cannot set up the decoder", errors);

  // The decoder reads a copy of the file, starting at position 0.
  MemoryStream memory{file, 0};
  const Stream stream = makeStream(memory, true);
  opj_image_t* header = nullptr;
  const bool read = opj_read_header(stream.get(), codec.get(), &header);
  // The header image is owned at once, so it is freed whether decoding succeeds or not; unique_ptr
  // calls no closer on a null header.
  Image image(header);
  if (!read || !opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
    fail("cannot decode the codestream", errors);
  }
  // The copy below reads comps[0] as width × height samples, so only one component at full
  // resolution is accepted.
  if (image->numcomps != 1 || image->comps[0].dx != 1 || image->comps[0].dy != 1) {
    fail("the codestream is not one gray plane", errors);
  }
  const opj_image_comp_t& component = image->comps[0];
  Plane<uint8_t> decoded;
  decoded.allocate(static_cast<int32_t>(component.h), static_cast<int32_t>(component.w));
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // After the lossy wavelet, decoded samples may fall outside 0 to 255, so they are clamped
    // before narrowing.
    decoded.data()[i] = static_cast<uint8_t>(std::clamp<OPJ_INT32>(component.data[i], 0, 255));
  }
  return decoded;
}

Jpeg2000Coding matchJpeg2000Size(const Plane<uint8_t>& gray, uint64_t targetBytes) {
  // The cap bounds the work per match, however the search goes.
  constexpr int kMostEncodings = 40;
  const double rawBytes = static_cast<double>(gray.size());
  Jpeg2000Coding coding;
  coding.targetBytes = targetBytes;
  std::vector<uint8_t> smallest;
  // The search runs on the byte budget the ratio asks for: rawBytes / budget.
  // below: the largest budget whose codestream fitted; above: the smallest
  // that did not (0 and infinity while none is known).
  double below = 0.0;
  double above = std::numeric_limits<double>::infinity();
  // The first budget is the target itself, and at least 1 byte.
  double budget = std::max(static_cast<double>(targetBytes), 1.0);
  while (coding.encodings < kMostEncodings) {
    // A budget of at least the raw size asks for no compression, so ratio 0 keeps every pass.
    const bool allPasses = budget >= rawBytes;
    std::vector<uint8_t> file = encodeGrayJpeg2000(gray, allPasses ? 0.0 : rawBytes / budget);
    ++coding.encodings;
    const bool fits = file.size() <= targetBytes;
    if (fits) {
      // Among files that fit, the largest is kept, and below rises to this budget.
      if (file.size() > coding.file.size() || coding.file.empty()) coding.file = file;
      below = budget;
    } else {
      // The smallest file that overshoots is kept as the fallback for when nothing fits.
      if (smallest.empty() || file.size() < smallest.size()) smallest = file;
      above = budget;
    }
    if (fits && allPasses) break;  // nothing larger to be had
    // Until something overshoots, the budget doubles up to the raw size; until something fits, it
    // halves; then it bisects. For example, a 1000-byte target on 10 000 raw bytes: budget 1000
    // overshoots, so it halves to 500; 500 fits, so the next budget is 750.
    if (std::isinf(above)) {
      budget = std::min(2.0 * budget, rawBytes);
    } else if (below == 0.0) {
      if (budget < 1.0) break;  // even an empty layer is too large
      budget /= 2.0;
    } else {
      // Whole bytes of budget are as fine as the allocation gets.
      if (above - below <= 1.0) break;
      budget = (below + above) / 2.0;
    }
  }
  // When no encoding fitted, the smallest overshooting file is returned and withinTarget is
  // cleared to say so.
  if (coding.file.empty()) {
    coding.withinTarget = false;
    coding.file = std::move(smallest);
  }
  // The chosen bytes themselves are decoded, so the measured plane belongs to exactly the returned
  // file.
  coding.decoded = decodeGrayJpeg2000(coding.file);
  return coding;
}

}  // namespace filamorph::evaluation
