#include "platform/program_name.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ifs {
namespace {

namespace fs = std::filesystem;

// The first executable file called `name` in the folders of PATH, as a
// shell would find it; empty when there is none.
fs::path FoundOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    const fs::path candidate = fs::path(folder.empty() ? "." : std::string(folder)) / std::string(name);
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

std::string ShellWord(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._-+:=@%").find(c) != std::string_view::npos;
    plain = plain && word;
  }
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ProgramAsRun(std::string_view argv0, std::string_view name) {
  if (argv0.empty()) return std::string(name);
  if (argv0.find('/') == std::string_view::npos) return std::string(argv0);
  std::error_code ec;
  const fs::path path = fs::absolute(fs::path(std::string(argv0)), ec).lexically_normal();
  if (ec) return ShellWord(argv0);
  const fs::path found = FoundOnPath(name);
  if (!found.empty() && fs::equivalent(found, path, ec) && !ec) return std::string(name);
  return ShellWord(path.string());
}

}  // namespace ifs
