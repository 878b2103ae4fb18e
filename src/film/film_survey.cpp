#include "film/film_survey.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "film/frame_pool.h"
#include "film/orbit_framing.h"
#include "poster/render_measure.h"

namespace ifs::film {
namespace {

using Real = long double;

Real Determinant(const Coefficients& c, int first) {
  return std::fabs(static_cast<Real>(c[std::size_t(first + 1)]) * c[std::size_t(first + 4)] -
                   static_cast<Real>(c[std::size_t(first + 2)]) * c[std::size_t(first + 3)]);
}

// A box as the series that are smoothed: its centre and the logarithms of
// its extents (an extent of 0 borrows the other one, or 1, as the framing
// does).
struct View {
  double cx, cy, log_w, log_h;
  static View Of(const OrbitBox& b) {
    const Real w = static_cast<Real>(b.xmax) - b.xmin, h = static_cast<Real>(b.ymax) - b.ymin;
    const Real we = w > 0 ? w : h > 0 ? h : 1;
    const Real he = h > 0 ? h : we;
    return {double((static_cast<Real>(b.xmin) + b.xmax) / 2), double((static_cast<Real>(b.ymin) + b.ymax) / 2),
            double(std::log(we)), double(std::log(he))};
  }
  OrbitBox Box() const {
    const Real w = std::exp(static_cast<Real>(log_w)) / 2, h = std::exp(static_cast<Real>(log_h)) / 2;
    return {double(cx - w), double(cx + w), double(cy - h), double(cy + h)};
  }
};

// With both maps flat the search's choice of map is undefined: no picture.
bool BothFlat(const Coefficients& coef) { return Determinant(coef, 0) + Determinant(coef, 6) == 0; }

// The box of an orbit that stayed, or nothing.
std::optional<OrbitBox> Framed(bool escaped, const OrbitBox& frame) {
  if (escaped || !(frame.xmin <= frame.xmax && frame.ymin <= frame.ymax)) return std::nullopt;
  return frame;
}

// Every frame measured whole, its estimates included.
void MeasureWhole(FilmSurvey& survey, const SurveySettings& settings, const std::atomic<bool>* cancel,
                  const std::function<void(std::uint64_t)>& progress) {
  ForEachFrame(
      survey.frames.size(), settings.threads, cancel,
      [&](std::uint64_t f) {
        FrameSurvey& frame = survey.frames[f];
        if (BothFlat(frame.coef)) {
          frame.why = NoAttractor::kFlat;
          return;
        }
        const OrbitMeasurement m =
            MeasureOrbit(frame.coef, Random::ForStream(settings.seed, 0), settings.frame_share, frame.p1);
        frame.framed = Framed(m.escaped, m.frame);
        if (frame.framed) frame.estimates = FrameEstimates{m.lyap, m.dim};
      },
      progress);
}

// The frames framed alone, eight at a time.
void MeasureFraming(FilmSurvey& survey, const SurveySettings& settings, const std::atomic<bool>* cancel,
                    const std::function<void(std::uint64_t)>& progress) {
  std::vector<std::size_t> measured;  // the frames with a map to choose
  for (std::size_t f = 0; f < survey.frames.size(); ++f) {
    if (BothFlat(survey.frames[f].coef)) {
      survey.frames[f].why = NoAttractor::kFlat;
    } else {
      measured.push_back(f);
    }
  }
  const std::uint64_t flat = survey.frames.size() - measured.size();
  const std::size_t groups = (measured.size() + kFramingLanes - 1) / kFramingLanes;
  ForEachFrame(
      groups, settings.threads, cancel,
      [&](std::uint64_t g) {
        const std::span<const std::size_t> group = std::span(measured).subspan(
            g * kFramingLanes, std::min(kFramingLanes, measured.size() - g * kFramingLanes));
        std::vector<std::array<double, 13>> codes;
        std::vector<double> p1s;
        for (const std::size_t f : group) {
          codes.push_back(survey.frames[f].coef);
          p1s.push_back(survey.frames[f].p1);
        }
        const std::vector<OrbitFraming> framed =
            FrameOrbits(codes, Random::ForStream(settings.seed, 0), settings.frame_share, cancel, p1s);
        for (std::size_t k = 0; k < group.size(); ++k) {
          survey.frames[group[k]].framed = Framed(framed[k].escaped, framed[k].frame);
        }
      },
      [&](std::uint64_t done) {
        if (progress) progress(flat + std::min<std::uint64_t>(measured.size(), done * kFramingLanes));
      });
}

}  // namespace

Smoothing SmoothingFor(unsigned fps, bool closed) {
  Smoothing s;
  s.median = int(std::lrint(kSmoothingSeconds * fps));
  s.sigma = kSmoothingSeconds * fps;
  s.closed = closed;
  return s;
}

const char* NoAttractorText(NoAttractor why) {
  return why == NoAttractor::kFlat ? "both maps are flat" : "the orbit escapes";
}

std::uint64_t FilmSurvey::drawn() const {
  return std::uint64_t(std::count_if(frames.begin(), frames.end(), [](const FrameSurvey& f) { return f.attractor(); }));
}

std::uint64_t FilmSurvey::escaping() const {
  return std::uint64_t(std::count_if(frames.begin(), frames.end(), [](const FrameSurvey& f) {
    return !f.attractor() && f.why == NoAttractor::kEscapes;
  }));
}

FilmSurvey SurveyFilm(const FilmPath& path, std::uint64_t frames, const SurveySettings& settings,
                  const std::atomic<bool>* cancel, const std::function<void(std::uint64_t)>& progress) {
  FilmSurvey survey;
  survey.frames.resize(frames);
  for (std::uint64_t f = 0; f < frames; ++f) {
    const FrameSystem system = path.FrameOf(f, frames);
    survey.frames[f].coef = system.coef;
    survey.frames[f].p1 = system.p1;
    survey.frames[f].colour_ends = system.colour_ends;
  }
  if (settings.estimates) {
    MeasureWhole(survey, settings, cancel, progress);
  } else {
    MeasureFraming(survey, settings, cancel, progress);
  }
  if (cancel != nullptr && cancel->load()) {
    survey.cancelled = true;
    return survey;
  }
  for (std::uint64_t f = 0; f < frames; ++f) {
    const FrameSurvey& frame = survey.frames[f];
    if (frame.attractor()) continue;
    if (!survey.escapes.empty() && survey.escapes.back().last + 1 == f && survey.escapes.back().why == frame.why) {
      survey.escapes.back().last = f;
    } else {
      survey.escapes.push_back({f, f, frame.why});
    }
  }

  // The centres weigh as the inverse of their boxes' areas: a frame near
  // an escape, whose box reaches a thousand times as far, hardly moves the
  // view of its neighbours.
  std::vector<std::optional<double>> series[4];
  std::vector<double> centre_weights;
  for (const FrameSurvey& frame : survey.frames) {
    std::optional<View> v;
    if (frame.attractor()) v = View::Of(*frame.framed);
    series[0].push_back(v ? std::optional(v->cx) : std::nullopt);
    series[1].push_back(v ? std::optional(v->cy) : std::nullopt);
    series[2].push_back(v ? std::optional(v->log_w) : std::nullopt);
    series[3].push_back(v ? std::optional(v->log_h) : std::nullopt);
    centre_weights.push_back(v ? double(std::exp(-static_cast<Real>(v->log_w) - v->log_h)) : 0.0);
  }
  const Smoothing how = SmoothingFor(settings.fps, path.closed());
  std::optional<std::vector<double>> smooth[4];
  for (int k = 0; k < 4; ++k) smooth[k] = SmoothSeries(series[k], how, k < 2 ? centre_weights : std::vector<double>{});
  if (!smooth[0]) return survey;  // no frame has an attractor
  for (std::uint64_t f = 0; f < frames; ++f) {
    FrameSurvey& frame = survey.frames[f];
    const bool end = !path.closed() && (f == 0 || f + 1 == frames);
    if (end && frame.attractor()) {
      frame.box = *frame.framed;  // exactly the poster's
    } else {
      frame.box = View{(*smooth[0])[f], (*smooth[1])[f], (*smooth[2])[f], (*smooth[3])[f]}.Box();
    }
  }
  return survey;
}

}  // namespace ifs::film
