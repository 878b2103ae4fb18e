#pragma once
// The finds of a gallery that keep their pictures (--keep N --keep-by
// ORDER): every find has its catalogue line, but only the best N have their
// PNG copy and thumbnail (and, with --pcx, their PCX file); the pictures are
// a cache that any find can have back (by playing its search again,
// `ifs-search gallery DIR`). The PNG holds the same pixels and palette as
// the PCX file would, in two fifths of its bytes on the screens the default
// order keeps, so a kept find's PCX file is left out unless asked for.
//
// The best along an order: a higher worth first (the default: the score
// of the find's picture, search/picture_worth.h), a higher correlation
// dimension, a lower Lyapunov exponent, a higher coverage or spread (as the
// picks tighten them; a find without a measure of form, from before there
// were any, after every one with it), or the order found; finds equal along it in
// the order found (the iterations of their search up to them, then their
// stream and candidate). Of finds of one code (the
// same two maps found twice) only the best is kept, so a kept find's PNG
// and thumbnail, named by its code, are its own; with PCX files, two kept
// codes that share their first 8 letters share a PCX file name, which holds
// the better one's.
//
// Families (search/shape_fingerprint.h: the same shape turned, mirrored,
// scaled, moved or recoloured): with --per-family K, only the best K of a
// family by the order rank among the finds of other families; the others
// of the family rank after every find that is not beyond its family's K,
// among themselves in the order. So the kept set holds the best of each
// family first, and at most K of one family while there are finds enough
// of others. A find whose family was not worked out is a family alone.
//
// The set is the same whatever order its finds come in: KeptSet, which
// takes them one by one as a run finds them (a find that falls out frees
// its names), ends with the set ChooseKept makes of all of them at once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "search/find.h"

namespace ifs {

enum class KeepOrder { kFound, kDimension, kLyapunov, kCoverage, kSpread, kWorth };

constexpr std::size_t kDefaultKeep = 10000;
constexpr KeepOrder kDefaultKeepOrder = KeepOrder::kWorth;
constexpr std::size_t kDefaultPerFamily = 3;

struct KeepRule {
  std::size_t count = kDefaultKeep;  // N: 0 keeps no pictures
  KeepOrder by = kDefaultKeepOrder;
  bool pcx = false;                            // the kept finds keep their PCX files too (--pcx)
  std::size_t per_family = kDefaultPerFamily;  // K of a family before other families' finds; 0: no limit
  friend bool operator==(const KeepRule&, const KeepRule&) = default;
};

// Whether the rule ranks finds by their families, which must then be
// worked out for the finds it may keep.
inline bool NeedsFamilies(const KeepRule& rule) { return rule.count > 0 && rule.per_family > 0; }

// The orders by the names the options use ("found", "dimension", ...).
std::string_view KeepOrderName(KeepOrder order);
std::optional<KeepOrder> KeepOrderNamed(std::string_view name);
std::vector<std::string> KeepOrderNames();

// " --keep N --keep-by ORDER --per-family K --pcx", each only where it is
// not the default: what repeats the rule on a command line.
std::string KeepArguments(const KeepRule& rule);

// Whether `a` is better than `b` along `order` (ties in the order found).
bool RanksBefore(const Find& a, const Find& b, KeepOrder order);

// A find within one source.
struct FindId {
  unsigned stream = 0;
  std::uint64_t candidate = 0;
  auto operator<=>(const FindId&) const = default;
};
inline FindId IdOf(const Find& find) { return {find.stream, find.candidate}; }

// The kept set of `finds` (one source's) chosen at once.
struct KeptFinds {
  std::vector<std::size_t> kept;  // indices into the finds, in their order
  std::vector<bool> owns_pcx;     // for each of them: the PCX file of its name holds it (never without --pcx)
};
KeptFinds ChooseKept(const std::vector<Find>& finds, const KeepRule& rule);

// The kept set of a run, taking its finds as they come.
class KeptSet {
 public:
  explicit KeptSet(KeepRule rule);

  // What became of a find taken.
  struct Taken {
    bool kept = false;  // its pictures are to be written
    bool pcx = false;   // ... its PCX file too: the file of its name is its
    // The names (codes, for their PNG and thumbnail, and PCX file names)
    // that finds falling out left without a kept find.
    std::vector<std::string> freed_codes;
    std::vector<std::string> freed_pcx;
  };
  Taken Take(const Find& find);
  // Whether a find taken now could be kept (so that its family is worth
  // working out): it is better than a kept find of its code, or there is
  // room, or it is better than the worst kept find were it not beyond its
  // family's K.
  bool MayTake(const Find& find) const;

  bool Kept(FindId id) const { return by_id_.count(id) != 0; }
  bool OwnsPcx(FindId id) const;
  // Whether a kept find has this code, or this PCX file name.
  bool HoldsCode(const std::string& code) const { return by_code_.count(code) != 0; }
  bool HoldsPcx(const std::string& pcx_name) const { return pcx_holders_.count(pcx_name) != 0; }

  // The row a kept find has in the page's data, once it has one.
  void SetRow(FindId id, std::uint64_t row);
  // The rows of the kept finds that have one, and of those among them that
  // are without their PCX file as another's holds the name (none without
  // PCX files: a row written without one says so itself), both ascending.
  std::vector<std::uint64_t> Rows() const;
  std::vector<std::uint64_t> RowsWithoutPcx() const;

  std::size_t size() const { return by_id_.size(); }
  const KeepRule& rule() const { return rule_; }

 private:
  struct Entry {
    Find find;  // what ranks it: its numbers, code, place and family
    std::optional<std::uint64_t> row;
    bool beyond = false;  // beyond its family's K
  };
  // Best first along the order.
  struct Better {
    KeepOrder order;
    bool operator()(const Entry* a, const Entry* b) const { return RanksBefore(a->find, b->find, order); }
  };
  // Best first in the kept set: those beyond their family's K last.
  struct Ranked {
    KeepOrder order;
    bool operator()(const Entry* a, const Entry* b) const {
      if (a->beyond != b->beyond) return b->beyond;
      return RanksBefore(a->find, b->find, order);
    }
  };
  // Whether the find could be kept; `same`: the kept find of its code, if any.
  bool Admits(const Find& find, const Entry*& same) const;
  void Drop(Entry* entry, Taken& taken);
  // Marks the members of a family beyond its K anew, in the order.
  void Rank(const std::string& family);

  KeepRule rule_;
  std::map<FindId, Entry> by_id_;
  std::set<Entry*, Ranked> ranked_;
  std::map<std::string, Entry*> by_code_;
  std::map<std::string, std::set<Entry*, Better>> pcx_holders_;  // the best of each holds the file
  std::map<std::string, std::set<Entry*, Better>> families_;     // the kept members of each family
};

}  // namespace ifs
