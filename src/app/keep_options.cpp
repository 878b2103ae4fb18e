#include "app/keep_options.h"

#include "app/number_check.h"
#include "platform/visible_text.h"

namespace ifs::app {
namespace {

std::string OrderList() {
  const std::vector<std::string> names = KeepOrderNames();
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) {
    list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
  }
  return list;
}

}  // namespace

void AddKeepOptions(CLI::App& app, KeepOptions& o, const std::string& what) {
  app.add_option("--keep", o.count,
                 "Keep the pictures (PNG copy and thumbnail, and PCX file with --pcx) of the best N finds only, by "
                 "--keep-by; every find keeps its catalogue line, and any can have its pictures back (gallery DIR "
                 "--keep). "
                 "Default " +
                     std::to_string(kDefaultKeep) + what)
      ->check(WholeNumber(0));
  app.add_option("--keep-by", o.by,
                 "The order of --keep: " + OrderList() + " (default " + std::string(KeepOrderName(kDefaultKeepOrder)) +
                     "; worth keeps the finds whose pictures score highest, those a person would hang on a wall, "
                     "dimension the highest correlation dimensions, lyapunov the lowest exponents, coverage and "
                     "spread the highest, found the first found)" +
                     what);
  app.add_option("--per-family", o.per_family,
                 "Keep at most K finds of one family (the same shape turned, mirrored, scaled, moved or recoloured) "
                 "before the finds of other families: the others of the family rank after them. 0: no limit. "
                 "Default " +
                     std::to_string(kDefaultPerFamily) + what)
      ->check(WholeNumber(0));
  app.add_flag("--pcx", o.pcx,
               "The kept finds keep their PCX files too (without it they have their PNG copy, the same pixels and "
               "palette, and thumbnail)" +
                   what);
}

bool KeepRuleOf(const KeepOptions& o, const KeepRule& base, KeepRule& rule, std::string& why) {
  rule = base;
  if (o.count) rule.count = *o.count;
  if (!o.by.empty()) {
    const std::optional<KeepOrder> by = KeepOrderNamed(o.by);
    if (!by) {
      why = "--keep-by: " + Quoted(o.by) + " is not an order: " + OrderList();
      return false;
    }
    rule.by = *by;
  }
  if (o.per_family) rule.per_family = *o.per_family;
  rule.pcx = rule.pcx || o.pcx;
  return true;
}

}  // namespace ifs::app
