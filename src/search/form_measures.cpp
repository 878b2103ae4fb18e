#include "search/form_measures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/font_8x14.h"
#include "search/picture_worth.h"
#include "search/trimmed_box.h"
#include "state/code.h"
#include "state/constants.h"
#include "state/random.h"
#include "steps/judgement.h"
#include "steps/new_candidate.h"
#include "steps/step_expressions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ifs {
namespace {

constexpr int kPlotTop = platform::kGlyphHeight;  // the first row below the text row

// The code's twelve letters as a number in base 25.
std::uint64_t SeedOf(std::string_view code) {
  std::uint64_t seed = 0;
  for (std::size_t k = 1; k < code.size(); ++k) seed = seed * 25 + std::uint64_t(code[k] - 'A');
  return seed;
}

// The ratio of a trimmed extent to a wider one; a nil wider extent is filled.
double ExtentRatio(double inner, double outer) {
  return outer > 0 ? double(static_cast<long double>(inner) / outer) : 1;
}

// The spread of the points whose boxes these are.
double SpreadOf(const TrimmedBoxes& boxes) {
  const OrbitBox bulk = boxes.Box(kBulkShare);
  const OrbitBox all = boxes.Box(kNearlyAllShare);
  const double wide = ExtentRatio(double(static_cast<long double>(bulk.xmax) - bulk.xmin),
                                  double(static_cast<long double>(all.xmax) - all.xmin));
  const double high = ExtentRatio(double(static_cast<long double>(bulk.ymax) - bulk.ymin),
                                  double(static_cast<long double>(all.ymax) - all.ymin));
  return double(static_cast<long double>(wide) * high);
}

constexpr double kLeastShare = std::min(kBulkShare, kDefaultFrameShare);

}  // namespace

double Coverage(const Screen& screen) {
  const std::uint8_t* p = screen.Row(kPlotTop);
  const std::size_t n = std::size_t(Screen::kHeight - kPlotTop) * Screen::kWidth;
  std::size_t lit = n, i = 0;
#if defined(__SSE2__)
  // Unlit pixels counted 16 at a time: each compare gives -1 per zero byte,
  // summed in bytes over at most 255 blocks, then added up in 64 bits.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i zeros = zero;
    for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      zeros = _mm_sub_epi8(zeros, _mm_cmpeq_epi8(v, zero));
    }
    const __m128i sums = _mm_sad_epu8(zeros, zero);
    lit -= std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < n; ++i) lit -= p[i] == 0;
  return double(lit) / double(n);
}

MeasuringOrbit ChaosGameOrbit(const std::array<double, 13>& coef, double p1, Random& rng) {
  constexpr std::size_t kSteps = kSpreadPoints / kSpreadChains;
  std::array<double, kSpreadChains> x, y;
  x.fill(kOrbitStart);
  y.fill(kOrbitStart);
  MeasuringOrbit orbit;
  orbit.xs.reserve(kSpreadPoints);
  orbit.ys.reserve(kSpreadPoints);
  for (std::uint64_t step = 0; step < kSpreadSkip + kSteps; ++step) {
    for (std::size_t c = 0; c < kSpreadChains; ++c) {
      const std::size_t m = std::size_t(rng.Uniform() > p1) * 6;  // map 2 when above p1
      const double xn = MapRow(x[c], y[c], coef[m + 1], coef[m + 2], coef[m + 5]);
      const double yn = MapRow(x[c], y[c], coef[m + 3], coef[m + 4], coef[m + 6]);
      x[c] = xn;
      y[c] = yn;
    }
    if (step < kSpreadSkip) continue;
    bool escaped = false;
    for (std::size_t c = 0; c < kSpreadChains; ++c) escaped |= !(std::fabs(x[c]) + std::fabs(y[c]) <= ESCAPE_LIMIT);
    if (escaped) break;
    for (std::size_t c = 0; c < kSpreadChains; ++c) {
      orbit.xs.push_back(x[c]);
      orbit.ys.push_back(y[c]);
    }
  }
  return orbit;
}

MeasuringOrbit MeasuringOrbitOf(const std::array<double, 13>& coef, double p1, std::string_view code) {
  Random rng(SeedOf(code));
  return ChaosGameOrbit(coef, p1, rng);
}

OrbitMeasures MeasureOrbit(const MeasuringOrbit& orbit) {
  OrbitMeasures measures;
  if (orbit.xs.empty()) return measures;
  const TrimmedBoxes boxes(orbit.xs, orbit.ys, kLeastShare);
  measures.spread = SpreadOf(boxes);
  measures.worth = WorthOf(MeasurePicture(orbit.xs, orbit.ys, boxes.Box(kDefaultFrameShare)), measures.spread);
  return measures;
}

double Spread(const std::array<double, 13>& coef, double p1, std::string_view code) {
  const MeasuringOrbit orbit = MeasuringOrbitOf(coef, p1, code);
  return orbit.xs.empty() ? 0 : SpreadOf(TrimmedBoxes(orbit.xs, orbit.ys, kLeastShare));
}

double WorthOfCode(std::string_view code) {
  SearchState s;
  StartCandidate(s, *CoefficientsOf(code));
  return MeasureOrbit(MeasuringOrbitOf(s.coef, s.p1, s.code)).worth;
}

double Balance(double p1) {
  const double other = double(1 - static_cast<long double>(p1));
  return double(2 * static_cast<long double>(std::min(p1, other)));
}

FormMeasures MeasureForm(const SearchState& s, const Screen& screen) {
  FormMeasures form;
  const OrbitMeasures orbit = MeasureOrbit(MeasuringOrbitOf(s.coef, s.p1, s.code));
  form.coverage = Coverage(screen);
  form.spread = orbit.spread;
  form.balance = Balance(s.p1);
  form.worth = orbit.worth;
  return form;
}

}  // namespace ifs
