#include "film/film_route.h"

#include <algorithm>
#include <limits>
#include <set>

#include "film/film_survey.h"
#include "film/frame_pool.h"
#include "film/frame_renderer.h"
#include "poster/render_measure.h"
#include "search/form_measures.h"
#include "state/code.h"
#include "state/constants.h"

namespace ifs::film {
namespace {

// Candidates from a gallery looked at for a step: the nearest to its two
// codes.
constexpr std::size_t kNearestFinds = 128;

std::vector<Coefficients> CoefficientsOfAll(std::initializer_list<const std::string*> codes) {
  std::vector<Coefficients> all;
  for (const std::string* code : codes) all.push_back(*CoefficientsOf(*code));
  return all;
}

// The candidates for the step from `a` to `b` that are worth at least
// `least`: the nearest finds of the gallery, or those near the path.
std::vector<RouteFind> CandidatesFor(const std::string& a, const std::string& b, double least,
                                     const std::vector<RouteFind>& finds, PathKind kind, unsigned threads,
                                     const std::atomic<bool>* cancel) {
  const Coefficients ca = *CoefficientsOf(a), cb = *CoefficientsOf(b);
  std::vector<RouteFind> pool = finds.empty() ? FindsNearPath(ca, cb, kind, threads, cancel) : finds;
  std::erase_if(pool, [&](const RouteFind& f) { return f.code == a || f.code == b || !(f.worth >= least); });
  if (pool.size() > kNearestFinds) {
    auto apart = [&](const RouteFind& f) {
      const Coefficients c = *CoefficientsOf(f.code);
      return MapsApart(ca, c) + MapsApart(c, cb);
    };
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t k = 0; k < pool.size(); ++k) order.emplace_back(apart(pool[k]), k);
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(kNearestFinds), order.end());
    std::vector<RouteFind> nearest;
    for (std::size_t k = 0; k < kNearestFinds; ++k) nearest.push_back(pool[order[k].second]);
    pool = std::move(nearest);
  }
  return pool;
}

// The lit share and the mean brightness (luma, 0 to 255) of a picture.
std::pair<double, double> LightOf(const RgbFrame& picture) {
  std::uint64_t lit = 0;
  long double luma = 0;
  const std::size_t pixels = picture.pixels.size() / 3;
  for (std::size_t k = 0; k < pixels; ++k) {
    const std::uint8_t* p = picture.pixels.data() + 3 * k;
    if (p[0] > 0 || p[1] > 0 || p[2] > 0) ++lit;
    luma += 0.299L * p[0] + 0.587L * p[1] + 0.114L * p[2];
  }
  if (pixels == 0) return {0, 0};
  return {double(lit) / double(pixels), double(luma / static_cast<long double>(pixels))};
}

}  // namespace

PictureLook RouteLook(const PictureLook& look) {
  PictureLook small = look;
  small.width = std::max<std::uint32_t>(1, look.width / kRouteShrink);
  small.height = std::max<std::uint32_t>(1, look.height / kRouteShrink);
  const std::uint64_t cells = std::uint64_t(small.width) * small.height, whole = std::uint64_t(look.width) * look.height;
  small.points = std::max<std::uint64_t>(1, std::uint64_t(static_cast<long double>(look.points) * cells / whole));
  return small;
}

double LeastLight(const std::vector<Coefficients>& codes, PathKind kind, const PictureLook& look) {
  const FilmPath path(codes, false, kind);
  const std::uint64_t frames = std::uint64_t(path.segments()) * kRouteFrames + 1;
  SurveySettings settings;
  settings.seed = look.seed;
  settings.frame_share = look.frame_share;
  const FilmSurvey survey = SurveyFilm(path, frames, settings);
  const FrameRenderer renderer(look, 1, nullptr);
  std::vector<std::pair<double, double>> light(frames, {0, 0});
  for (std::uint64_t f = 0; f < frames; ++f) {
    const FrameSurvey& frame = survey.frames[f];
    if (!frame.attractor()) continue;
    const std::optional<DrawnCells> drawn = renderer.Draw(frame);
    RgbFrame picture(look.width, look.height);
    if (!drawn || !renderer.Tone(*drawn, renderer.OwnExposure(*drawn), picture)) continue;
    light[f] = LightOf(picture);
  }
  const double lit = std::min(light.front().first, light.back().first);
  const double bright = std::min(light.front().second, light.back().second);
  if (!(lit > 0) || !(bright > 0)) return 0;
  double least = std::numeric_limits<double>::infinity();
  for (std::uint64_t f = 1; f + 1 < frames; ++f) {
    least = std::min({least, light[f].first / lit, light[f].second / bright});
  }
  return least;
}

double FrameWorth(const FrameSystem& system) {
  // The code nearest the frame seeds the measuring orbit, as a code's own does.
  const MeasuringOrbit orbit = MeasuringOrbitOf(system.coef, system.p1, CodeOf(system.coef));
  if (orbit.xs.size() < kSpreadPoints) return 0;  // it escapes
  return MeasureOrbit(orbit).worth;
}

double LeastWorth(const std::vector<Coefficients>& codes, PathKind kind, int samples) {
  const FilmPath path(codes, false, kind);
  double least = std::numeric_limits<double>::infinity();
  for (int step = 0; step < path.segments(); ++step) {
    for (int k = 1; k < samples; ++k) {
      least = std::min(least, FrameWorth(path.SystemAt(step + double(k) / samples)));
    }
  }
  return least;
}

std::vector<RouteFind> FindsNearPath(const Coefficients& from, const Coefficients& to, PathKind kind,
                                     unsigned threads, const std::atomic<bool>* cancel) {
  const FilmPath path({from, to}, false, kind);
  // The codes nearest the step's frames, and their neighbours a letter
  // either way.
  std::set<std::string> near;
  for (int f = 1; f < kRouteSamples; ++f) {
    const std::string code = CodeOf(path.At(double(f) / kRouteSamples));
    near.insert(code);
    for (std::size_t k = 1; k < code.size(); ++k) {
      for (const int step : {-2, -1, 1, 2}) {
        std::string next = code;
        next[k] = char(next[k] + step);
        near.insert(next);
      }
    }
  }
  std::erase_if(near, [&](const std::string& code) {
    return !IsValidCode(code) || code == CodeOf(from) || code == CodeOf(to);
  });
  const std::vector<std::string> codes(near.begin(), near.end());
  std::vector<double> worth(codes.size(), -1);
  ForEachFrame(codes.size(), threads, cancel, [&](std::uint64_t k) {
    const OrbitMeasurement m = MeasureOrbit(*CoefficientsOf(codes[k]), Random::ForStream(1, 0));
    // A find: the search's test passed at its acceptance.
    if (!m.escaped && m.form && !(m.dim < DIM_MIN) && !(m.lyap > LYAP_MAX)) worth[k] = m.form->worth;
  });
  std::vector<RouteFind> finds;
  if (cancel != nullptr && cancel->load()) return finds;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (worth[k] >= 0) finds.push_back({codes[k], worth[k]});
  }
  return finds;
}

Route RouteFilm(const std::vector<std::string>& codes, const std::vector<double>& worth, bool closed, PathKind kind,
                const std::vector<RouteFind>& finds, const PictureLook& look, unsigned threads,
                const std::atomic<bool>* cancel) {
  const PictureLook small = RouteLook(look);
  Route route;
  for (std::size_t k = 0; k < codes.size(); ++k) route.stops.push_back({codes[k], worth[k], false});
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  auto least = [kind](std::initializer_list<const std::string*> stops) {
    return LeastWorth(CoefficientsOfAll(stops), kind);
  };
  auto lighting = [kind, &small](std::initializer_list<const std::string*> stops) {
    return LeastLight(CoefficientsOfAll(stops), kind, small);
  };
  const std::size_t steps = closed ? codes.size() : codes.size() - 1;
  std::size_t at = 0;  // the stop the step begins at
  for (std::size_t step = 0; step < steps && !cancelled(); ++step) {
    const std::size_t end_stop = at + 1;  // where the given code after it is, as vias come in
    std::size_t last = end_stop;
    int vias = 0;
    const auto stop_at = [&](std::size_t k) -> const RouteStop& { return route.stops[k % route.stops.size()]; };
    route.least_before.push_back(least({&stop_at(at).code, &stop_at(last).code}));
    for (std::size_t p = at; p < last && !cancelled();) {
      const RouteStop &a = stop_at(p), &b = stop_at(p + 1);
      const double goal = kStepWorthShare * std::min(a.worth, b.worth);
      const double worth_base = p == at && vias == 0 ? route.least_before.back() : least({&a.code, &b.code});
      const double base = std::min(2 * worth_base / std::min(a.worth, b.worth), lighting({&a.code, &b.code}));
      if ((worth_base >= goal && base >= kStepLightShare) || vias == kMostVias) {
        ++p;
        continue;
      }
      const std::vector<RouteFind> pool = CandidatesFor(a.code, b.code, goal, finds, kind, threads, cancel);
      // A candidate's score is the lesser of its worth and its light: the
      // light (a survey of its frames, most of the cost) is measured only
      // for those whose worth alone would beat the step as it is.
      std::vector<double> score(pool.size(), -1);
      ForEachFrame(pool.size(), threads, cancel, [&](std::uint64_t k) {
        score[k] = 2 * least({&a.code, &pool[k].code, &b.code}) / std::min(a.worth, b.worth);
      });
      std::vector<std::size_t> lit;
      for (std::size_t k = 0; k < pool.size(); ++k) {
        if (score[k] > base) lit.push_back(k);
      }
      ForEachFrame(lit.size(), threads, cancel, [&](std::uint64_t j) {
        const std::size_t k = lit[j];
        score[k] = std::min(score[k], lighting({&a.code, &pool[k].code, &b.code}));
      });
      const auto best = std::max_element(score.begin(), score.end());
      if (best == score.end() || !(*best > base)) {
        ++p;
        continue;
      }
      const RouteFind& via = pool[std::size_t(best - score.begin())];
      route.stops.insert(route.stops.begin() + std::ptrdiff_t(p + 1), RouteStop{via.code, via.worth, true});
      ++last;
      ++vias;
    }
    at = last;
  }
  const std::size_t stops = route.stops.size();
  for (std::size_t k = 0; k + (closed ? 0 : 1) < stops; ++k) {
    route.least_after.push_back(least({&route.stops[k].code, &route.stops[(k + 1) % stops].code}));
  }
  return route;
}

}  // namespace ifs::film
