// The curve table's Bjontegaard figures on made-up curves whose figures are
// known by hand, and the curve CSV's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluation/CurveTable.h"

namespace filamorph::evaluation {
namespace {

void add(ImageCurves& curves, CurveCoder coder, const std::vector<RatePoint>& points) {
  for (const RatePoint& p : points) {
    CurvePoint point;
    point.coder = coder;
    point.setting = std::to_string(curves.points.size());
    point.bitsPerPixel = p.rate;
    point.bytes = static_cast<uint64_t>(p.rate * 1000);
    point.psnr = p.psnr;
    curves.points.push_back(point);
  }
}

// Every curve here gains 3 dB per doubling of the rate, so each is a
// straight line over log(rate) and the figures follow from the shifts alone
// (as in BjontegaardTest). The optimising encoder runs at rates times scale
// of the default encoder's, at the same PSNR.
ImageCurves madeUp(const std::string& name, double scale) {
  ImageCurves curves;
  curves.name = name;
  curves.width = 100;
  curves.height = 80;
  add(curves, CurveCoder::Default, {{0.4, 30}, {0.8, 33}, {1.6, 36}, {3.2, 39}});
  add(curves, CurveCoder::Optimised, {{0.4 * scale, 30}, {0.8 * scale, 33}, {1.6 * scale, 36}, {3.2 * scale, 39}});
  add(curves, CurveCoder::Jpeg, {{0.2, 31}, {0.4, 34}, {0.8, 37}});
  add(curves, CurveCoder::Jpeg2000, {{0.3, 35}});  // one point: no curve
  return curves;
}

TEST(CurveTable, PrintsTheFiguresPerImageAndTheirMeans) {
  const std::vector<ImageCurves> results{madeUp("half.bmp", 0.5), madeUp("quarter.bmp", 0.25)};
  const std::string table = formatCurveTable(results);
  auto line = [&](const std::string& start) {
    const std::size_t at = table.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start << " in\n" << table;
    return at == std::string::npos ? std::string() : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
  };
  // half.bmp, against the default encoder: half the rate, -50 % over the
  // whole PSNR range 30..39 dB; one doubling, +3 dB. Against JPEG (1 dB
  // above the optimising encoder at equal rate, from 0.2 bpp): -1 dB; at
  // equal PSNR (common 31..37 dB) JPEG needs a third of a doubling less, so
  // the optimising encoder 2^(1/3) - 1 = +25.99 % more. JPEG 2000 has one
  // point only.
  EXPECT_EQ(line("half.bmp"),
            "half.bmp    |   -50.00 %  +3.00 dB  30.00-39.00 dB |   +25.99 %  -1.00 dB  31.00-37.00 dB"
            " |        n/a       n/a no common range");
  // quarter.bmp: -75 % and +6 dB; against JPEG two thirds of a doubling
  // less, 2^(-2/3) - 1 = -37.00 %, and 3 log2(0.2 / 0.1) - 1 = +2 dB.
  EXPECT_EQ(line("quarter.bmp"),
            "quarter.bmp |   -75.00 %  +6.00 dB  30.00-39.00 dB |   -37.00 %  +2.00 dB  "
            "31.00-37.00 dB |        n/a       n/a no common range");
  // Means: (-50 - 75) / 2, (3 + 6) / 2; (25.99 - 37.00) / 2 = -5.51, (-1 + 2) / 2.
  EXPECT_EQ(line("mean"),
            "mean        |   -62.50 %  +4.50 dB            of 2 |    -5.51 %  +0.50 dB            of 2"
            " |        n/a       n/a            of 0");
}

TEST(CurveTable, CsvHasOneLinePerOperatingPoint) {
  ImageCurves curves;
  curves.name = "photos/a,b.bmp";
  curves.build = "0.1 (abc)";
  curves.width = 130;
  curves.height = 128;
  curves.points.push_back({CurveCoder::Default, "all", 0, 3608, 1.734615, 30, 25.25, NAN});
  curves.points.push_back({CurveCoder::Optimised, "0.1", 208, 205, 0.098557, 12, 24.5, 23.75});
  curves.points.push_back({CurveCoder::Jpeg, "1", 0, 604, 0.290385, 0, 24.3548, NAN});
  curves.points.push_back({CurveCoder::Jpeg2000, "0.1", 208, 204, 0.098077, 0, INFINITY, NAN});
  ImageCurves failed;
  failed.name = "missing.bmp";
  failed.failure = ErrorKind::InputOutput;
  EXPECT_EQ(formatCurveCsv({curves, failed}),
            "image,width,height,coder,setting,target_bytes,bytes,bpp,psnr_db,exact_psnr_db,contours,build\n"
            "\"photos/a,b.bmp\",130,128,default,all,,3608,1.734615,25.2500,nan,30,0.1 (abc)\n"
            "\"photos/a,b.bmp\",130,128,optimised,0.1,208,205,0.098557,24.5000,23.7500,12,0.1 (abc)\n"
            "\"photos/a,b.bmp\",130,128,jpeg,1,,604,0.290385,24.3548,nan,0,0.1 (abc)\n"
            "\"photos/a,b.bmp\",130,128,jpeg2000,0.1,208,204,0.098077,inf,nan,0,0.1 (abc)\n");
}

}  // namespace
}  // namespace filamorph::evaluation
