#include "plan/shard.h"

#include <charconv>

#include "platform/visible_text.h"

namespace ifs {
namespace {

bool ParseCount(std::string_view text, unsigned& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{};
}

}  // namespace

std::string Shard::text() const { return sharded() ? std::to_string(index) + "/" + std::to_string(parts) : ""; }

bool ParseShard(std::string_view text, Shard& shard, std::string& why) {
  const auto slash = text.find('/');
  Shard s;
  if (slash == std::string_view::npos || !ParseCount(text.substr(0, slash), s.index) ||
      !ParseCount(text.substr(slash + 1), s.parts)) {
    why = "--shard: " + Quoted(std::string(text)) + " is not I/N (this process is part I of N, counted from 0)";
    return false;
  }
  if (s.parts == 0 || s.index >= s.parts) {
    why = "--shard: " + Quoted(std::string(text)) + " is not I/N with the part I a whole number from 0 to N - 1";
    return false;
  }
  shard = s;
  return true;
}

}  // namespace ifs
