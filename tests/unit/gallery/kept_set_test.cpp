// The kept set of a gallery: the best N finds along an order, one find of
// a code, at most K of a family before the others' finds, with PCX files a
// PCX file name held by its best kept find (and without them none at all);
// taken one by one in
// any order it ends as chosen at once, and the names it frees leave on
// the disk exactly the pictures of the set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gallery/kept_set.h"
#include "output/image_names.h"

namespace ifs {
namespace {

Find Made(const std::string& code, double dimension, double lyapunov, unsigned stream, std::uint64_t candidate,
          std::uint64_t iterations) {
  Find f;
  f.code = code;
  f.dimension = dimension;
  f.lyapunov = lyapunov;
  f.stream = stream;
  f.candidate = candidate;
  f.iterations = iterations;
  return f;
}

TEST(KeptSetTest, OrdersByTheirNamesAndTiesInTheOrderFound) {
  for (const std::string& name : KeepOrderNames()) EXPECT_EQ(KeepOrderName(*KeepOrderNamed(name)), name);
  EXPECT_FALSE(KeepOrderNamed("beauty"));
  const Find early = Made("aAAAAAAAAAAAA", 1.5, -0.5, 1, 3, 1000);
  const Find late = Made("aBBBBBBBBBBBB", 1.5, -0.5, 0, 9, 2000);
  const Find higher = Made("aCCCCCCCCCCCC", 1.7, -0.3, 2, 1, 3000);
  EXPECT_TRUE(RanksBefore(early, late, KeepOrder::kDimension)) << "a tie goes to the find found first";
  EXPECT_TRUE(RanksBefore(higher, early, KeepOrder::kDimension));
  EXPECT_TRUE(RanksBefore(early, higher, KeepOrder::kLyapunov)) << "the lower exponent first";
  EXPECT_TRUE(RanksBefore(early, higher, KeepOrder::kFound));
  EXPECT_FALSE(RanksBefore(early, early, KeepOrder::kDimension));
  Find measured = late, unmeasured = early;  // a line from before the measures of form
  measured.coverage = 0.01;
  EXPECT_TRUE(RanksBefore(measured, unmeasured, KeepOrder::kCoverage)) << "a measure before none";
  EXPECT_FALSE(RanksBefore(unmeasured, measured, KeepOrder::kCoverage));
  EXPECT_TRUE(RanksBefore(early, late, KeepOrder::kSpread)) << "neither measured: the order found";
  EXPECT_EQ(KeepArguments(KeepRule{}), "");
  EXPECT_EQ(KeepArguments(KeepRule{50, KeepOrder::kFound}), " --keep 50 --keep-by found");
  EXPECT_EQ(KeepArguments(KeepRule{kDefaultKeep, kDefaultKeepOrder, true}), " --pcx");
  EXPECT_EQ(KeepArguments(KeepRule{kDefaultKeep, kDefaultKeepOrder, false, 1}), " --per-family 1");
  Find worthy = early;
  worthy.worth = 0.5;
  EXPECT_TRUE(RanksBefore(worthy, early, KeepOrder::kWorth)) << "a worth before none";
}

TEST(KeptSetTest, AtMostKOfAFamilyBeforeTheFindsOfOthers) {
  // Five finds of family "a", better than two of "b" and one without a
  // family (a family alone); dimensions 2.0 down to 1.3.
  std::vector<Find> finds;
  const char* families[] = {"a", "a", "a", "a", "a", "b", "b", ""};
  for (int k = 0; k < 8; ++k) {
    finds.push_back(Made(std::string("aMMMMMMMMMMM") + char('A' + k), 2.0 - 0.1 * k, -0.5, 0, unsigned(k), 1000));
    finds.back().family = families[k];
  }
  auto kept = [&](std::size_t count, std::size_t per_family) {
    const KeepRule rule{count, KeepOrder::kDimension, false, per_family};
    std::set<char> letters;
    for (std::size_t k : ChooseKept(finds, rule).kept) letters.insert(finds[k].code.back());
    KeptSet set(rule);
    for (auto k = finds.rbegin(); k != finds.rend(); ++k) set.Take(*k);  // worst first: the set changes most
    EXPECT_EQ(set.size(), letters.size());
    for (const Find& f : finds) EXPECT_EQ(set.Kept(IdOf(f)), letters.count(f.code.back()) == 1) << f.code;
    return std::string(letters.begin(), letters.end());
  };
  EXPECT_EQ(kept(4, 0), "ABCD");     // no limit: the best four
  EXPECT_EQ(kept(4, 2), "ABFG");     // two of "a", then the best of the others
  EXPECT_EQ(kept(5, 2), "ABFGH");    // ... the one without a family among them
  EXPECT_EQ(kept(7, 2), "ABCDFGH");  // then the rest of "a", in the order
  EXPECT_EQ(kept(5, 1), "ABCFH");    // A, F and H, then B and C beyond their family's one
}

// Finds of few codes (so that codes repeat) sharing few 8-letter names.
std::vector<Find> ManyFinds(std::mt19937& rng, std::size_t count) {
  std::vector<Find> finds;
  std::uniform_int_distribution<int> letter(0, 2);
  std::uniform_real_distribution<double> dim(1.0, 2.0);
  for (std::size_t k = 0; k < count; ++k) {
    std::string code = "aMMMMMM";
    for (int j = 0; j < 6; ++j) code += char('A' + letter(rng));  // the 8th letter and 5 more
    // Dimensions on a coarse grid, so that ties happen too.
    finds.push_back(Made(code, std::round(dim(rng) * 20) / 20, -dim(rng), unsigned(k % 5), k / 5, 1000 * (k / 5)));
    finds.back().coverage = std::round(dim(rng) * 10) / 10;
    if (k % 7 != 0) finds.back().spread = dim(rng) - 1;  // some without
    finds.back().worth = std::round(dim(rng) * 10) / 10 - 1;
    // A family of the code's last letters (one code, one family), or none.
    if (code.back() != 'A') finds.back().family = code.substr(code.size() - 2);
  }
  return finds;
}

TEST(KeptSetTest, TakenInAnyOrderItEndsAsChosenAtOnceWithTheSamePicturesOnTheDisk) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const std::vector<Find> finds = ManyFinds(rng, 200);
    const KeepRule rule{std::size_t(1 + trial % 30), KeepOrder(trial % 6), trial % 2 == 0, std::size_t(trial % 4)};
    const KeptFinds chosen = ChooseKept(finds, rule);
    if (!rule.pcx) {
      EXPECT_EQ(std::count(chosen.owns_pcx.begin(), chosen.owns_pcx.end(), true), 0) << "trial " << trial;
    }
    std::map<std::string, FindId> expected;  // picture name -> whose
    for (std::size_t j = 0; j < chosen.kept.size(); ++j) {
      const Find& f = finds[chosen.kept[j]];
      expected[PngFileName(f.code)] = IdOf(f);
      if (chosen.owns_pcx[j]) expected[ImageFileName(f.code)] = IdOf(f);
    }
    std::vector<std::size_t> order(finds.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    KeptSet set(rule);
    std::map<std::string, FindId> disk;
    for (std::size_t k : order) {
      const Find& f = finds[k];
      const KeptSet::Taken taken = set.Take(f);
      // Freed names not held again go; then the find's pictures are written.
      for (const std::string& code : taken.freed_codes) {
        if (!set.HoldsCode(code)) disk.erase(PngFileName(code));
      }
      for (const std::string& pcx : taken.freed_pcx) {
        EXPECT_TRUE(rule.pcx) << "trial " << trial << ": a PCX name freed where none are kept";
        if (!set.HoldsPcx(pcx)) disk.erase(pcx);
      }
      if (taken.kept) disk[PngFileName(f.code)] = IdOf(f);
      if (taken.pcx) disk[ImageFileName(f.code)] = IdOf(f);
    }
    ASSERT_EQ(set.size(), chosen.kept.size()) << "trial " << trial;
    for (std::size_t j = 0; j < chosen.kept.size(); ++j) {
      const FindId id = IdOf(finds[chosen.kept[j]]);
      EXPECT_TRUE(set.Kept(id)) << "trial " << trial;
      EXPECT_EQ(set.OwnsPcx(id), bool(chosen.owns_pcx[j])) << "trial " << trial;
    }
    EXPECT_EQ(disk, expected) << "trial " << trial;
  }
}

TEST(KeptSetTest, RowsAreTheKeptFindsReportedAndThoseWithoutTheirPcxFile) {
  KeptSet set(KeepRule{3, KeepOrder::kDimension, true});
  const Find a = Made("aQQQQQQQAAAAA", 1.9, -0.5, 0, 1, 100);
  const Find b = Made("aQQQQQQQBBBBB", 1.8, -0.5, 0, 2, 200);  // its PCX file name is a's
  const Find c = Made("aRRRRRRRCCCCC", 1.1, -0.5, 0, 3, 300);
  const Find d = Made("aSSSSSSSDDDDD", 1.5, -0.5, 0, 4, 400);
  EXPECT_TRUE(set.Take(a).pcx);
  const KeptSet::Taken tb = set.Take(b);
  EXPECT_TRUE(tb.kept && !tb.pcx);
  EXPECT_TRUE(set.Take(c).kept);
  set.SetRow(IdOf(a), 0);
  set.SetRow(IdOf(b), 1);
  set.SetRow(IdOf(c), 2);
  const KeptSet::Taken td = set.Take(d);  // c falls out
  EXPECT_TRUE(td.kept && td.pcx);
  EXPECT_EQ(td.freed_codes, std::vector<std::string>{c.code});
  EXPECT_EQ(td.freed_pcx, std::vector<std::string>{ImageFileName(c.code)});
  EXPECT_EQ(set.Rows(), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(set.RowsWithoutPcx(), (std::vector<std::uint64_t>{1}));
  // A better find of a's code takes its place, and its PCX file's name.
  const Find a2 = Made(a.code, 1.95, -0.4, 1, 7, 500);
  const KeptSet::Taken t2 = set.Take(a2);
  EXPECT_TRUE(t2.kept && t2.pcx);
  EXPECT_TRUE(t2.freed_codes.empty() && t2.freed_pcx.empty()) << "the names are held again at once";
  EXPECT_FALSE(set.Kept(IdOf(a)));
  EXPECT_FALSE(set.Take(Made(a.code, 1.0, -0.4, 2, 8, 600)).kept) << "a worse find of a kept code";
  EXPECT_FALSE(KeptSet(KeepRule{0, KeepOrder::kFound}).Take(a).kept);

  // Without PCX files no row is without its own: none has one.
  KeptSet pngs(KeepRule{1, KeepOrder::kDimension});
  const KeptSet::Taken pa = pngs.Take(a);
  EXPECT_TRUE(pa.kept && !pa.pcx);
  pngs.SetRow(IdOf(a), 0);
  const KeptSet::Taken pb = pngs.Take(a2);  // a falls out
  EXPECT_TRUE(pb.kept && !pb.pcx && pb.freed_pcx.empty());
  pngs.SetRow(IdOf(a2), 1);
  EXPECT_EQ(pngs.Rows(), (std::vector<std::uint64_t>{1}));
  EXPECT_TRUE(pngs.RowsWithoutPcx().empty());
}

}  // namespace
}  // namespace ifs
