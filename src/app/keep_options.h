#pragma once
// --keep N, --keep-by ORDER, --per-family K and --pcx, of the search with --gallery and of
// `gallery DIR`: which finds keep their pictures, and which pictures
// (gallery/kept_set.h).

#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "gallery/kept_set.h"

namespace ifs::app {

struct KeepOptions {
  std::optional<std::size_t> count;  // --keep, as given
  std::string by;                    // --keep-by, as given ("" when not)
  std::optional<std::size_t> per_family;  // --per-family, as given
  bool pcx = false;                       // --pcx
  bool given() const { return count.has_value() || !by.empty() || per_family.has_value() || pcx; }
};

// The four options on `app`; `what` ends their help (who they are for).
void AddKeepOptions(CLI::App& app, KeepOptions& options, const std::string& what);

// The rule the options make of `base` (the default, or what a folder's run
// kept): false with the reason when --keep-by names no order.
bool KeepRuleOf(const KeepOptions& options, const KeepRule& base, KeepRule& rule, std::string& why);

}  // namespace ifs::app
