#pragma once
// The histograms of every find of a run, for a page that holds only the
// kept ones: for each number the page draws a histogram of (the fields of
// kFindFields with a histogram), the count of the finds in each bin of a
// fine grid, the bins' width a power of two, doubled whenever more than
// kMostBins are in use. The page gathers the bins into its own coarser
// ones, so its axes and bins are those it draws for finds it holds.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "search/find.h"

namespace ifs {

class FindHistograms {
 public:
  static constexpr std::size_t kMostBins = 2048;
  static constexpr double kFinestWidth = 1.0 / 1024;

  FindHistograms();
  void Add(const Find& find);
  std::uint64_t finds() const { return finds_; }
  // {"<key>":{"width":w,"bins":[[k,n],...]},...}: n finds in [k w, (k + 1) w).
  std::string Json() const;

 private:
  struct Histogram {
    double Find::*member = nullptr;
    std::string key;
    double width = kFinestWidth;
    std::map<std::int64_t, std::uint64_t> bins;
  };
  std::vector<Histogram> histograms_;
  std::uint64_t finds_ = 0;
};

}  // namespace ifs
