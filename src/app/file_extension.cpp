#include "app/file_extension.h"

#include <algorithm>
#include <cctype>

namespace ifs::app {

bool HasExtension(std::string_view name, std::string_view extension) {
  if (name.size() <= extension.size()) return false;
  const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
  return std::equal(extension.rbegin(), extension.rend(), name.rbegin(),
                    [&](char e, char c) { return lower(e) == lower(c); });
}

}  // namespace ifs::app
