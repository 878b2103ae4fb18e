#include "gallery/kept_set.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "output/image_names.h"

namespace ifs {
namespace {

struct OrderName {
  KeepOrder order;
  std::string_view name;
};

constexpr OrderName kOrderNames[] = {
    {KeepOrder::kWorth, "worth"},       {KeepOrder::kFound, "found"},       {KeepOrder::kDimension, "dimension"},
    {KeepOrder::kLyapunov, "lyapunov"}, {KeepOrder::kCoverage, "coverage"}, {KeepOrder::kSpread, "spread"},
};

// Whether a is higher than b, not-a-number the lowest of all; nullopt when
// they are equal.
std::optional<bool> Higher(double a, double b) {
  const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
  if (a_nan || b_nan) {
    if (a_nan == b_nan) return std::nullopt;
    return b_nan;
  }
  if (a == b) return std::nullopt;
  return a > b;
}

// The order found: the search's iterations up to the find stand for the
// time (the searches of a run go at much the same speed), then its place.
bool FoundBefore(const Find& a, const Find& b) {
  return std::tuple(a.iterations, a.seed, a.stream, a.candidate) <
         std::tuple(b.iterations, b.seed, b.stream, b.candidate);
}

}  // namespace

std::string_view KeepOrderName(KeepOrder order) {
  for (const OrderName& o : kOrderNames) {
    if (o.order == order) return o.name;
  }
  return "";
}

std::optional<KeepOrder> KeepOrderNamed(std::string_view name) {
  for (const OrderName& o : kOrderNames) {
    if (o.name == name) return o.order;
  }
  return std::nullopt;
}

std::vector<std::string> KeepOrderNames() {
  std::vector<std::string> names;
  for (const OrderName& o : kOrderNames) names.emplace_back(o.name);
  return names;
}

std::string KeepArguments(const KeepRule& rule) {
  std::string args;
  if (rule.count != kDefaultKeep) args += " --keep " + std::to_string(rule.count);
  if (rule.by != kDefaultKeepOrder) args += " --keep-by " + std::string(KeepOrderName(rule.by));
  if (rule.per_family != kDefaultPerFamily) args += " --per-family " + std::to_string(rule.per_family);
  if (rule.pcx) args += " --pcx";
  return args;
}

bool RanksBefore(const Find& a, const Find& b, KeepOrder order) {
  switch (order) {
    case KeepOrder::kFound:
      break;
    case KeepOrder::kDimension:
      if (a.dimension != b.dimension) return a.dimension > b.dimension;
      break;
    case KeepOrder::kLyapunov:
      if (a.lyapunov != b.lyapunov) return a.lyapunov < b.lyapunov;
      break;
    case KeepOrder::kCoverage:
      if (const auto higher = Higher(a.coverage, b.coverage)) return *higher;
      break;
    case KeepOrder::kSpread:
      if (const auto higher = Higher(a.spread, b.spread)) return *higher;
      break;
    case KeepOrder::kWorth:
      if (const auto higher = Higher(a.worth, b.worth)) return *higher;
      break;
  }
  return FoundBefore(a, b);
}

KeptFinds ChooseKept(const std::vector<Find>& finds, const KeepRule& rule) {
  const auto better = [&](std::size_t a, std::size_t b) { return RanksBefore(finds[a], finds[b], rule.by); };
  // The best find of each code, then the best N of those.
  std::map<std::string, std::size_t> best_of_code;
  for (std::size_t k = 0; k < finds.size(); ++k) {
    auto [at, added] = best_of_code.emplace(finds[k].code, k);
    if (!added && better(k, at->second)) at->second = k;
  }
  std::vector<std::size_t> chosen;
  for (const auto& [code, k] : best_of_code) chosen.push_back(k);
  std::sort(chosen.begin(), chosen.end(), better);
  // Those beyond their family's K go after all the others, in the order.
  if (rule.per_family > 0) {
    std::map<std::string_view, std::size_t> members;
    std::vector<bool> beyond(finds.size());
    for (std::size_t k : chosen) {
      if (!finds[k].family.empty()) beyond[k] = members[finds[k].family]++ >= rule.per_family;
    }
    std::stable_partition(chosen.begin(), chosen.end(), [&](std::size_t k) { return !beyond[k]; });
  }
  if (chosen.size() > rule.count) chosen.resize(rule.count);
  std::sort(chosen.begin(), chosen.end(), better);
  // Each PCX file name's best kept find has it.
  std::map<std::string, std::size_t> pcx_of;
  for (std::size_t k : chosen) pcx_of.emplace(ImageFileName(finds[k].code), k);  // best first: the first stays
  std::sort(chosen.begin(), chosen.end());
  KeptFinds kept;
  kept.kept = chosen;
  for (std::size_t k : chosen) kept.owns_pcx.push_back(rule.pcx && pcx_of.at(ImageFileName(finds[k].code)) == k);
  return kept;
}

KeptSet::KeptSet(KeepRule rule) : rule_(rule), ranked_(Ranked{rule.by}) {}

bool KeptSet::OwnsPcx(FindId id) const {
  const auto found = by_id_.find(id);
  if (!rule_.pcx || found == by_id_.end()) return false;
  const Entry* entry = &found->second;
  const auto holders = pcx_holders_.find(ImageFileName(entry->find.code));
  return holders != pcx_holders_.end() && *holders->second.begin() == entry;
}

void KeptSet::Drop(Entry* entry, Taken& taken) {
  const std::string code = entry->find.code;
  const std::string pcx = ImageFileName(code);
  ranked_.erase(entry);
  by_code_.erase(code);
  taken.freed_codes.push_back(code);
  if (rule_.pcx) {
    auto holders = pcx_holders_.find(pcx);
    holders->second.erase(entry);
    if (holders->second.empty()) {
      pcx_holders_.erase(holders);
      taken.freed_pcx.push_back(pcx);
    }
  }
  const std::string family = entry->find.family;
  if (const auto members = families_.find(family); members != families_.end()) {
    members->second.erase(entry);
    if (members->second.empty()) families_.erase(members);
  }
  by_id_.erase(IdOf(entry->find));
  Rank(family);
}

void KeptSet::Rank(const std::string& family) {
  const auto members = families_.find(family);
  if (members == families_.end()) return;
  std::size_t place = 0;
  for (Entry* e : members->second) {
    const bool beyond = place++ >= rule_.per_family;
    if (e->beyond == beyond) continue;
    ranked_.erase(e);
    e->beyond = beyond;
    ranked_.insert(e);
  }
}

bool KeptSet::Admits(const Find& find, const Entry*& same) const {
  same = nullptr;
  if (rule_.count == 0 || by_id_.count(IdOf(find)) != 0) return false;
  // One find of a code: the better one.
  if (const auto kept = by_code_.find(find.code); kept != by_code_.end()) {
    same = kept->second;
    return RanksBefore(find, same->find, rule_.by);
  }
  if (ranked_.size() < rule_.count) return true;
  const Entry probe{find, std::nullopt, false};
  return Ranked{rule_.by}(&probe, *ranked_.rbegin());  // better than the worst of a full set
}

bool KeptSet::MayTake(const Find& find) const {
  const Entry* same = nullptr;
  return Admits(find, same);
}

KeptSet::Taken KeptSet::Take(const Find& find) {
  Taken taken;
  const Entry* same = nullptr;
  if (!Admits(find, same)) return taken;
  if (same != nullptr) Drop(by_code_.at(find.code), taken);
  Entry* entry = &by_id_.emplace(IdOf(find), Entry{find, std::nullopt, false}).first->second;
  ranked_.insert(entry);
  by_code_[find.code] = entry;
  if (rule_.per_family > 0 && !find.family.empty()) {
    families_.try_emplace(find.family, Better{rule_.by}).first->second.insert(entry);
    Rank(find.family);
  }
  const std::string pcx = ImageFileName(find.code);
  if (rule_.pcx) pcx_holders_.try_emplace(pcx, Better{rule_.by}).first->second.insert(entry);
  if (ranked_.size() > rule_.count) Drop(*ranked_.rbegin(), taken);
  // Beyond its family's K, the find itself may have been the worst.
  if (by_id_.count(IdOf(find)) == 0) return taken;
  // A code freed and taken again at once (a better find of it) is not freed.
  std::erase(taken.freed_codes, find.code);
  std::erase(taken.freed_pcx, pcx);
  taken.kept = true;
  taken.pcx = OwnsPcx(IdOf(find));
  return taken;
}

void KeptSet::SetRow(FindId id, std::uint64_t row) {
  const auto found = by_id_.find(id);
  if (found != by_id_.end()) found->second.row = row;
}

std::vector<std::uint64_t> KeptSet::Rows() const {
  std::vector<std::uint64_t> rows;
  for (const auto& [id, entry] : by_id_) {
    if (entry.row) rows.push_back(*entry.row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::uint64_t> KeptSet::RowsWithoutPcx() const {
  std::vector<std::uint64_t> rows;
  if (!rule_.pcx) return rows;
  for (const auto& [id, entry] : by_id_) {
    if (entry.row && !OwnsPcx(id)) rows.push_back(*entry.row);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace ifs
