// The compressed-file writer: chain codes, turn symbols, their prefix code and
// the three segments.

#include <cerrno>
#include <cstring>
#include <string>

#include "base/FileReplace.h"
#include "base/Messages.h"
#include "codecfile/BitFile.h"
#include "codecfile/CodedFileFormat.h"
#include "contours/ContourCoder.h"
#include "image/Compass.h"

namespace filamorph {
namespace {

// Rank r is r one-bits and a zero-bit; rank 7 is seven one-bits alone.
void writeRankCode(BitFile& file, int32_t rank) {
  // Rank 0 writes a lone zero-bit, and rank 3 writes 1110. Rank 7 writes seven one-bits with no
  // zero, because no longer code has to be told apart from it.
  if (rank > 0) file.writeBits((1u << rank) - 1u, rank);
  if (rank < 7) file.writeBits(0, 1);
}

void writeSizeSegment(BitFile& file, int32_t rows, int32_t cols, int bits) {
  file.writeBits(codedfile::kMarkerPrefix, 8);
  file.writeBits(codedfile::kSizeMarker, 8);
  file.writeBits(static_cast<uint32_t>(bits), 8);
  // Rows come before cols, matching readSize.
  file.writeBits(static_cast<uint32_t>(rows), bits);
  file.writeBits(static_cast<uint32_t>(cols), bits);
}

// The start of every contour, its first step's code, then one rank code a
// turn symbol, ending with the end symbol's.
void writeContourSegment(BitFile& file, const std::vector<Contour>& contours,
                         const std::vector<ContourCoder::CodedContour>& plan, const std::array<int32_t, 8>& symbolRanks,
                         int bits) {
  file.writeBits(codedfile::kMarkerPrefix, 8);
  file.writeBits(codedfile::kContourMarker, 8);
  // The plan holds at most kMaxContours entries, so the count fits in 8 bits.
  file.writeBits(static_cast<uint32_t>(plan.size()), 8);
  for (const int32_t rank : symbolRanks) file.writeBits(static_cast<uint32_t>(rank), 3);
  for (const ContourCoder::CodedContour& coded : plan) {
    const std::vector<ContourPoint>& points = contours[static_cast<size_t>(coded.index)].points;
    file.writeBits(static_cast<uint32_t>(points[0].row), bits);
    file.writeBits(static_cast<uint32_t>(points[0].col), bits);
    // Point 1 still holds its direction code, because computeTurnSymbols converts only points 2
    // onwards.
    file.writeBits(static_cast<uint32_t>(points[1].chainCode), 3);
    // Only the planned leading points are written; any points past coded.pointCount stay out of
    // the file.
    for (size_t j = 2; j < static_cast<size_t>(coded.pointCount); ++j) {
      writeRankCode(file, symbolRanks[static_cast<size_t>(points[j].chainCode)]);
    }
    writeRankCode(file, symbolRanks[codedfile::kEndSymbol]);
  }
}

// The first point of each run of `step` points (0: one run of them all).
template <class WriteRun>
void writeRuns(BitFile& file, const std::vector<ContourPoint>& points, size_t count, int32_t step, WriteRun&& write) {
  // Steps above 255 are clamped to 255 and negative ones become 1. With step 4 and 10 points,
  // records are written for points 0, 4 and 8; with step 0, one record covers all points.
  const int32_t stored = step < 0 ? 1 : (step > 255 ? 255 : step);
  file.writeBits(static_cast<uint32_t>(stored), 8);
  const size_t run = stored == 0 ? count : static_cast<size_t>(stored);
  for (size_t j = 0; j < count; j += run) write(points[j], stored == 0);
}

// Per contour: its extent step and extent pairs, then its weight step and
// weight triples.
void writeAttributeSegment(BitFile& file, const std::vector<Contour>& contours,
                           const std::vector<ContourCoder::CodedContour>& plan) {
  file.writeBits(codedfile::kMarkerPrefix, 8);
  file.writeBits(codedfile::kAttributeMarker, 8);
  for (const ContourCoder::CodedContour& coded : plan) {
    const Contour& contour = contours[static_cast<size_t>(coded.index)];
    const auto count = static_cast<size_t>(coded.pointCount);
    // Extents have a fixed width, so the shared flag is ignored here.
    writeRuns(file, contour.points, count, contour.extentStep, [&](const ContourPoint& point, bool) {
      file.writeBits(static_cast<uint32_t>(codedfile::clampExtent(point.leftExtent)), codedfile::kExtentBits);
      file.writeBits(static_cast<uint32_t>(codedfile::clampExtent(point.rightExtent)), codedfile::kExtentBits);
    });
    writeRuns(file, contour.points, count, contour.weightStep, [&](const ContourPoint& point, bool shared) {
      const auto level = [](int32_t value) { return static_cast<uint32_t>(value + codedfile::kLevelOffset); };
      file.writeBits(level(codedfile::quantizedWeight(point.weightLeft)), codedfile::kWeightBits);
      file.writeBits(level(codedfile::quantizedWeight(point.weightMiddle)), codedfile::kWeightBits);
      // With the offset added, a shared base in -128..127 fits 8 bits, and a per-run base in
      // -128..383 fits 9 bits.
      if (shared) {
        file.writeBits(level(codedfile::quantizedSharedBaseLevel(point.baseLevel)), codedfile::kSharedBaseBits);
      } else {
        file.writeBits(level(codedfile::quantizedBaseLevel(point.baseLevel)), codedfile::kBaseBits);
      }
    });
  }
}

}  // namespace

// Each of these overloads plans afresh. writeCodedStream instead plans once and passes that one
// plan to every step, so all steps work on the same contours and counts.
void ContourCoder::computeChainCodes() {
  computeChainCodes(planCodedContours());
}
void ContourCoder::computeTurnSymbols() {
  computeTurnSymbols(planCodedContours());
}
void ContourCoder::countSymbols() {
  countSymbols(planCodedContours());
}

// Point j gets the direction from point j - 1; point 0 keeps whatever it held.
void ContourCoder::computeChainCodes(const std::vector<CodedContour>& plan) {
  for (const CodedContour& coded : plan) {
    std::vector<ContourPoint>& points = contours[static_cast<size_t>(coded.index)].points;
    for (size_t j = 1; j < static_cast<size_t>(coded.pointCount); ++j) {
      points[j].chainCode =
          static_cast<int16_t>(stepCode(points[j].row - points[j - 1].row, points[j].col - points[j - 1].col));
    }
  }
}

void ContourCoder::computeTurnSymbols(const std::vector<CodedContour>& plan) {
  for (const CodedContour& coded : plan) {
    std::vector<ContourPoint>& points = contours[static_cast<size_t>(coded.index)].points;
    // From the end, so that point j - 1 still holds its chain code.
    for (size_t j = static_cast<size_t>(coded.pointCount) - 1; j >= 2; --j) {
      // With a previous code of 2 and a code of 3, the symbol is (3 - 2 + 3 + 8) % 8 = 4, a turn
      // of one eighth towards higher codes.
      points[j].chainCode = static_cast<int16_t>(codedfile::turnSymbol(points[j - 1].chainCode, points[j].chainCode));
    }
  }
}

void ContourCoder::countSymbols(const std::vector<CodedContour>& plan) {
  symbolCounts.fill(0);
  for (const CodedContour& coded : plan) {
    const std::vector<ContourPoint>& points = contours[static_cast<size_t>(coded.index)].points;
    // Each contour adds one end symbol.
    ++symbolCounts[codedfile::kEndSymbol];
    // Point 1 holds the first step's code; it is counted like a symbol.
    for (size_t j = 1; j < static_cast<size_t>(coded.pointCount); ++j)
      ++symbolCounts[static_cast<size_t>(points[j].chainCode)];
  }
}

// A symbol's rank is the number of symbols counted more often than it, with ties going to the
// higher symbol. Ranks therefore form a permutation of 0..7, and the most frequent symbol gets the
// one-bit code. With all counts 0, symbol 7 gets rank 0 and symbol 0 gets rank 7.
void ContourCoder::computeSymbolRanks() {
  for (size_t s = 0; s < 8; ++s) {
    int32_t rank = 0;
    for (size_t t = 0; t < 8; ++t) {
      if (symbolCounts[t] > symbolCounts[s] || (symbolCounts[t] == symbolCounts[s] && t > s)) ++rank;
    }
    symbolRanks[s] = rank;
  }
}

Status ContourCoder::refuseUncodableSize(const std::string& fileName) const {
  // Sides of up to kMaxSide fit the 16-bit limit that readSize enforces.
  if (width >= 0 && height >= 0 && width <= codedfile::kMaxSide && height <= codedfile::kMaxSide) {
    return Status::success();
  }
  return Status::failure(ErrorKind::InputOutput, "Cannot write " + fileName + ": the image is " +
                                                     std::to_string(width) + " x " + std::to_string(height) +
                                                     " pixels; a compressed file holds sides of at most " +
                                                     std::to_string(codedfile::kMaxSide) + ".");
}

Status ContourCoder::writeCodedStream(BitFile& file, const std::string& fileName, CodedFileSummary* summary) {
  if (Status codable = refuseUncodableSize(fileName); !codable) return codable;
  CodedFileSummary written;
  // Planning once keeps the segments and the summary consistent with each other.
  const std::vector<CodedContour> plan = planCodedContours(&written);
  computeChainCodes(plan);
  computeTurnSymbols(plan);
  countSymbols(plan);
  computeSymbolRanks();
  // The size fields are as wide as the larger side needs: a 640 x 480 image uses bitWidth(640) =
  // 10 bits.
  const int bits = codedfile::bitWidth(static_cast<uint32_t>(width > height ? width : height));
  // Height is passed as rows and width as cols.
  writeSizeSegment(file, height, width, bits);
  writeContourSegment(file, contours, plan, symbolRanks, bits);
  writeAttributeSegment(file, contours, plan);
  if (summary != nullptr) *summary = written;
  return Status::success();
}

Status ContourCoder::writeCodedFile(const std::string& fileName, CodedFileSummary* summary) {
  if (Status codable = refuseUncodableSize(fileName); !codable) return codable;
  // The stream goes to the target's temporary path, and commit() is reached only after the write
  // and the close have both succeeded.
  ReplacingFile target(fileName);
  BitFile file;
  if (target.temporaryPath().empty() || !file.openFile(target.temporaryPath(), "wb+")) {
    return Status::failure(ErrorKind::InputOutput, "Cannot write " + fileName + ": " + std::strerror(errno));
  }
  CodedFileSummary written;
  if (Status streamed = writeCodedStream(file, fileName, &written); !streamed) return streamed;
  // The close result is checked because buffered bits may only reach the file here.
  if (!file.closeFile()) {
    return Status::failure(ErrorKind::InputOutput, "Cannot write " + fileName + ": " + std::strerror(errno));
  }
  if (Status committed = target.commit(); !committed) return committed;

  // The notices come only after the commit, so they describe a file that has actually been
  // written.
  if (written.contoursLeftOut > 0) {
    const std::string kept = written.ranked ? "those of best rank were kept."
                                            : "the first " + std::to_string(codedfile::kMaxContours) +
                                                  " in table order were kept (no selection ranked them).";
    showMessage(std::to_string(written.contoursLeftOut) + " selected contours were left out of " + fileName +
                    ": a compressed file holds at most " + std::to_string(codedfile::kMaxContours) + " contours, and " +
                    kept,
                MessageSeverity::Information);
  }
  if (written.contoursCut > 0) {
    showMessage(std::to_string(written.contoursCut) + " selected contours were cut short or left out of " + fileName +
                    ": their points stop forming a chain of 8-neighbours inside the image.",
                MessageSeverity::Information);
  }
  if (summary != nullptr) *summary = written;
  return Status::success();
}

}  // namespace filamorph
