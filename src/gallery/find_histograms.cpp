#include "gallery/find_histograms.h"

#include <cmath>
#include <variant>

#include "output/json.h"

namespace ifs {

FindHistograms::FindHistograms() {
  for (const FindField& field : kFindFields) {
    const auto* member = std::get_if<double Find::*>(&field.member);
    if (!field.page.histogram || member == nullptr) continue;
    Histogram h;
    h.member = *member;
    h.key = std::string(field.key);
    histograms_.push_back(std::move(h));
  }
}

void FindHistograms::Add(const Find& find) {
  ++finds_;
  for (Histogram& h : histograms_) {
    const double value = find.*h.member;
    if (!std::isfinite(value)) continue;
    ++h.bins[std::int64_t(std::floor(value / h.width))];
    while (h.bins.size() > kMostBins) {
      // Twice as wide: bin k goes into floor(k / 2).
      std::map<std::int64_t, std::uint64_t> wider;
      for (const auto& [k, n] : h.bins) wider[k >= 0 ? k / 2 : -((-k + 1) / 2)] += n;
      h.bins = std::move(wider);
      h.width *= 2;
    }
  }
}

std::string FindHistograms::Json() const {
  JsonObject all;
  for (const Histogram& h : histograms_) {
    std::string bins = "[";
    for (const auto& [k, n] : h.bins) {
      if (bins.size() > 1) bins += ',';
      bins += "[" + std::to_string(k) + "," + std::to_string(n) + "]";
    }
    bins += "]";
    JsonObject one;
    one.Add("width", h.width).AddRaw("bins", bins);
    all.Add(h.key, one);
  }
  return all.str();
}

}  // namespace ifs
