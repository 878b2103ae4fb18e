#include "gallery/find_measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "gallery/for_each_on_threads.h"
#include "gallery/kept_set.h"
#include "search/form_measures.h"
#include "search/shape_fingerprint.h"
#include "state/code.h"

namespace ifs {
namespace {

// Works out `give` for every find of `lacking`, on up to `threads` threads.
void Give(const std::vector<Find*>& lacking, unsigned threads, void (*give)(Find&)) {
  ForEachOnThreads(lacking.size(), threads, [&](std::size_t k) { give(*lacking[k]); });
}

}  // namespace

std::size_t GiveWorth(std::vector<GallerySourceInput>& sources, unsigned threads) {
  std::vector<Find*> lacking;
  for (GallerySourceInput& in : sources) {
    if (!in.usable()) continue;
    for (Find& e : in.entries) {
      if (std::isnan(e.worth) && IsValidCode(e.code)) lacking.push_back(&e);
    }
  }
  Give(lacking, threads, [](Find& e) { e.worth = WorthOfCode(e.code); });
  return lacking.size();
}

void GiveFamilies(std::vector<GallerySourceInput>& sources, unsigned threads) {
  for (GallerySourceInput& in : sources) {
    if (!in.usable() || !in.run.keep || !NeedsFamilies(*in.run.keep)) continue;
    const KeepRule& rule = *in.run.keep;
    std::vector<Find*> ranked;
    for (Find& e : in.entries) ranked.push_back(&e);
    std::sort(ranked.begin(), ranked.end(), [&](const Find* a, const Find* b) { return RanksBefore(*a, *b, rule.by); });
    // The families of the first `upto` along the order, then of more while
    // those not beyond their family's K are too few to fill the set.
    std::size_t upto = std::min(ranked.size(), rule.count), done = 0;
    while (true) {
      std::vector<Find*> lacking;
      for (std::size_t k = done; k < upto; ++k) {
        if (ranked[k]->family.empty() && IsValidCode(ranked[k]->code)) lacking.push_back(ranked[k]);
      }
      Give(lacking, threads, [](Find& e) { e.family = FamilyOfCode(e.code); });
      done = upto;
      std::map<std::string, std::size_t> members;
      std::set<std::string> codes;
      std::size_t within = 0;  // finds of distinct codes not beyond their family's K
      for (std::size_t k = 0; k < upto; ++k) {
        if (!codes.insert(ranked[k]->code).second) continue;
        within += ranked[k]->family.empty() || members[ranked[k]->family]++ < rule.per_family;
      }
      if (within >= rule.count || upto == ranked.size()) break;
      upto = std::min(ranked.size(), upto + (rule.count - within));
    }
  }
}

}  // namespace ifs
