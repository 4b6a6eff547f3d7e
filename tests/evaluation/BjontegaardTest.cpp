// Bjontegaard delta rate and delta PSNR against values computed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "evaluation/Bjontegaard.h"

namespace filamorph::evaluation {
namespace {

constexpr double kTolerance = 1e-9;

// PSNR = 30 + 3 log2(rate / 100): 3 dB for every doubling of the rate. Its
// points lie on a straight line over log(rate) (and log(rate) on one over
// the PSNR), and the monotone cubic through collinear points is that line:
// every secant is the same, so is every harmonic mean of two of them, and the
// end slope ((2 h0 + h1) s - h0 s) / (h0 + h1) = s. The hand computations
// below work on lines only, except where they say otherwise.
const std::vector<RatePoint> kReference{{100, 30}, {200, 33}, {400, 36}, {800, 39}};

struct Case {
  std::string name;
  std::vector<RatePoint> test;
  std::optional<double> deltaRate;  // percent
  double lowPsnr = 0.0;
  double highPsnr = 0.0;
  std::optional<double> deltaPsnr;  // dB
  double lowRate = 0.0;
  double highRate = 0.0;
};

const std::vector<Case>& cases() {
  // One case to a few lines, as a table.
  // clang-format off
  static const std::vector<Case> table{
      // Every rate times 0.8 at the same PSNR: log(rate) over the PSNR is the
      // reference's plus log 0.8 at every knot, with the same slopes, so
      // everywhere; the delta rate is exp(log 0.8) - 1 = -20 % over the whole
      // range 30..39 dB. At equal rate the test line is the reference moved
      // left by log2(1.25) doublings: 3 log2(1.25) = 0.965784284662087 dB
      // better, over the common rates max(100, 80) .. min(800, 640).
      {"rate times 0.8", {{80, 30}, {160, 33}, {320, 36}, {640, 39}}, -20.0, 30, 39, 3.0 * std::log2(1.25), 100,
       640},
      // Every PSNR 1.5 dB higher at the same rate: delta PSNR 1.5 dB over
      // 100..800. At equal PSNR P in the common 31.5..39 dB, the reference
      // needs log2(rate / 100) = (P - 30) / 3 and the test (P - 31.5) / 3:
      // half a doubling less, 2^-0.5 - 1 = -29.2893218813452 %.
      {"1.5 dB higher", {{100, 31.5}, {200, 34.5}, {400, 37.5}, {800, 40.5}}, 100.0 * (std::pow(2.0, -0.5) - 1.0),
       31.5, 39, 1.5, 100, 800},
      // Ranges that overlap only in part: the test runs from 400 to 3200 at
      // 2 dB above the reference's line, PSNR 38..47 against 30..39. Common
      // PSNR 38..39, where the test needs log2(rate / 100) = 2 + (P - 38) / 3
      // = (P - 32) / 3, two thirds of a doubling less than (P - 30) / 3:
      // 2^(-2/3) - 1 = -37.0039475052563 %. Common rates 400..800, where the
      // test is 38 + 3 log2(rate / 400) = 32 + 3 log2(rate / 100): 2 dB above.
      {"partial overlap", {{400, 38}, {800, 41}, {1600, 44}, {3200, 47}}, 100.0 * (std::pow(2.0, -2.0 / 3.0) - 1.0),
       38, 39, 2.0, 400, 800},
      // Above the reference in PSNR and in rate: nothing in common.
      {"apart", {{1000, 40}, {2000, 42}}, std::nullopt, 0, 0, std::nullopt, 0, 0},
      // Touching in one point (800 bytes, 39 dB) is no range either.
      {"touching", {{800, 39}, {1600, 42}}, std::nullopt, 0, 0, std::nullopt, 0, 0},
      // One point once the infinite PSNR (a lossless file) is left out.
      {"one point", {{100, std::numeric_limits<double>::infinity()}, {200, 35}}, std::nullopt, 0, 0, std::nullopt, 0,
       0},
      // The same curve as the first, out of order, with a duplicate, a point
      // at the same PSNR for more bytes (240, 33), one below a cheaper
      // point's PSNR (150, 29.5) and one of no rate: the same figures.
      {"unsorted, duplicates, dominated",
       {{640, 39}, {160, 33}, {80, 30}, {320, 36}, {160, 33}, {240, 33}, {150, 29.5}, {0, 31}},
       -20.0,
       30,
       39,
       3.0 * std::log2(1.25),
       100,
       640},
  };
  // clang-format on
  return table;
}

TEST(Bjontegaard, MatchesHandComputedFigures) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::optional<DeltaRate> rate = bjontegaardDeltaRate(kReference, c.test);
    ASSERT_EQ(rate.has_value(), c.deltaRate.has_value());
    if (rate) {
      EXPECT_NEAR(rate->percent, *c.deltaRate, kTolerance);
      EXPECT_DOUBLE_EQ(rate->lowPsnr, c.lowPsnr);
      EXPECT_DOUBLE_EQ(rate->highPsnr, c.highPsnr);
    }
    const std::optional<DeltaPsnr> psnr = bjontegaardDeltaPsnr(kReference, c.test);
    ASSERT_EQ(psnr.has_value(), c.deltaPsnr.has_value());
    if (psnr) {
      EXPECT_NEAR(psnr->decibels, *c.deltaPsnr, kTolerance);
      EXPECT_DOUBLE_EQ(psnr->lowRate, c.lowRate);
      EXPECT_DOUBLE_EQ(psnr->highRate, c.highRate);
    }
  }
}

TEST(Bjontegaard, SwappingTheCurvesInvertsTheFigures) {
  // The rate ratio inverts (0.8 becomes 1.25: +25 %), the PSNR gain changes sign.
  const std::vector<RatePoint> test = cases()[0].test;
  EXPECT_NEAR(bjontegaardDeltaRate(test, kReference)->percent, 25.0, kTolerance);
  EXPECT_NEAR(bjontegaardDeltaPsnr(test, kReference)->decibels, -3.0 * std::log2(1.25), kTolerance);
}

TEST(Bjontegaard, FollowsTheMonotoneCubicBetweenKnotsThatAreNotOnALine) {
  // Reference: rates e^0, e^1, e^2 at 30, 31 and 33 dB; test: the line from
  // (e^0, 31 dB) to (e^2, 33 dB). The Hermite cubic over an interval of
  // length h between values y0, y1 with end slopes d0, d1 has the integral
  // h (y0 + y1) / 2 + h^2 (d0 - d1) / 12.
  const std::vector<RatePoint> reference{{1.0, 30}, {std::exp(1.0), 31}, {std::exp(2.0), 33}};
  const std::vector<RatePoint> test{{1.0, 31}, {std::exp(2.0), 33}};

  // Delta PSNR, PSNR over log(rate) on 0..2: secants 1 and 2 (h = 1, 1).
  // Inner slope: the harmonic mean with weights w1 = 2 h1 + h0 = 3 and
  // w2 = h1 + 2 h0 = 3, (3 + 3) / (3 / 1 + 3 / 2) = 4/3. End slopes:
  // ((2 h0 + h1) s0 - h0 s1) / (h0 + h1) = (3 - 2) / 2 = 1/2 and
  // (3 * 2 - 1) / 2 = 5/2 (each keeps its secant's sign; both secants have
  // one sign, so neither is limited to 3 times its secant). Integral:
  // (30 + 31) / 2 + (1/2 - 4/3) / 12 + (31 + 33) / 2 + (4/3 - 5/2) / 12
  // = 62.5 - 5/72 - 7/72 = 62.5 - 1/6. The test line: 2 (31 + 33) / 2 = 64.
  // Mean difference (64 - 62.5 + 1/6) / 2 = 5/6 dB.
  const std::optional<DeltaPsnr> psnr = bjontegaardDeltaPsnr(reference, test);
  ASSERT_TRUE(psnr);
  EXPECT_NEAR(psnr->decibels, 5.0 / 6.0, kTolerance);
  EXPECT_DOUBLE_EQ(psnr->lowRate, 1.0);
  EXPECT_DOUBLE_EQ(psnr->highRate, std::exp(2.0));

  // Delta rate, log(rate) over the PSNR: knots 30, 31, 33 with values 0, 1,
  // 2; h = 1, 2, secants 1 and 1/2. Inner slope: w1 = 2 * 2 + 1 = 5,
  // w2 = 2 + 2 * 1 = 4, 9 / (5 / 1 + 4 / (1/2)) = 9/13. Last slope:
  // ((2 * 2 + 1) / 2 - 2 * 1) / 3 = 1/6. The common PSNR range is 31..33
  // (the test starts at 31 dB), the reference's second interval alone:
  // 2 (1 + 2) / 2 + 4 (9/13 - 1/6) / 12 = 3 + 41/234. The test line: 2.
  // Mean difference (2 - 3 - 41/234) / 2 = -275/468, so the delta rate is
  // exp(-275/468) - 1 = -44.43 %.
  const std::optional<DeltaRate> rate = bjontegaardDeltaRate(reference, test);
  ASSERT_TRUE(rate);
  EXPECT_NEAR(rate->percent, 100.0 * std::expm1(-275.0 / 468.0), kTolerance);
  EXPECT_DOUBLE_EQ(rate->lowPsnr, 31.0);
  EXPECT_DOUBLE_EQ(rate->highPsnr, 33.0);
}

TEST(Bjontegaard, TheFrontierRisesStrictlyInBothCoordinates) {
  const std::vector<RatePoint> frontier =
      rateCurveFrontier({{300, 35}, {100, 30}, {200, 30}, {200, 34}, {200, 33}, {400, 34}, {500, 36}});
  ASSERT_EQ(frontier.size(), 4u);
  const double expected[][2] = {{100, 30}, {200, 34}, {300, 35}, {500, 36}};
  for (std::size_t i = 0; i < frontier.size(); ++i) {
    EXPECT_EQ(frontier[i].rate, expected[i][0]) << i;
    EXPECT_EQ(frontier[i].psnr, expected[i][1]) << i;
  }
}

TEST(Bjontegaard, IntegratesPartOfASegmentExactly) {
  // Three knots with secants 1 and 2 (slopes 1/2, 4/3, 5/2 as above): on
  // 0..1 the cubic is y = s/2 + c2 s^2 + c3 s^3 with
  // c2 = 3 - 2 (1/2) - 4/3 = 2/3 and c3 = 1/2 + 4/3 - 2 = -1/6;
  // from 0 to 1/2: 1/16 + (2/3) / 24 - (1/6) / 64 = 1/16 + 1/36 - 1/384.
  const std::vector<double> x{0, 1, 2};
  const std::vector<double> y{0, 1, 3};
  EXPECT_NEAR(integrateMonotoneCubic(x, y, 0.0, 0.5), 1.0 / 16 + 1.0 / 36 - 1.0 / 384, kTolerance);
  // The whole: 2.5 - 1/6 (see above), split anywhere.
  EXPECT_NEAR(integrateMonotoneCubic(x, y, 0.0, 2.0), 2.5 - 1.0 / 6.0, kTolerance);
  EXPECT_NEAR(integrateMonotoneCubic(x, y, 0.0, 1.3) + integrateMonotoneCubic(x, y, 1.3, 2.0), 2.5 - 1.0 / 6.0,
              kTolerance);
}

}  // namespace
}  // namespace filamorph::evaluation
