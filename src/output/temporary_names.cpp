#include "output/temporary_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

namespace ifs {
namespace {

constexpr std::string_view kTail = ".tmp";
constexpr std::size_t kHostLength = 16;
constexpr std::size_t kNameMax = 255;  // a file name's bytes where the folder does not say

// A process's state and its start in clock ticks since boot, from
// /proc/<pid>/stat; nothing when it cannot be read (errno says why).
struct ProcessStat {
  char state = '?';
  unsigned long long start = 0;
};
std::optional<ProcessStat> StatOf(const std::string& pid) {
  const int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[1024];
  const ssize_t got = ::read(fd, buf, sizeof buf - 1);
  const int err = errno;
  ::close(fd);
  if (got <= 0) {
    errno = got < 0 ? err : EIO;
    return std::nullopt;
  }
  const std::string text(buf, std::size_t(got));
  // "pid (comm) state ppid ...": the command may hold spaces and brackets,
  // so the fields are counted from the last ')'.
  errno = EIO;
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  ProcessStat stat;
  std::string skip;
  fields >> stat.state;
  for (int field = 4; field < 22; ++field) fields >> skip;  // ppid .. itrealvalue
  fields >> stat.start;
  if (!fields) return std::nullopt;
  return stat;
}

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "_";
  std::string host;
  for (const char* c = name; *c != '\0' && host.size() < kHostLength; ++c) {
    const bool plain =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
    host += plain ? *c : '_';
  }
  return host.empty() ? "_" : host;
}

// This process as the tags name it: "<pid>-<start>-" and "@<host>". Worked
// out once: neither changes while the process runs.
struct ThisProcess {
  std::string head, host;
};
const ThisProcess& Self() {
  static const ThisProcess self = [] {
    const std::string pid = std::to_string(getpid());
    const std::optional<ProcessStat> stat = StatOf(pid);
    return ThisProcess{pid + "-" + std::to_string(stat ? stat->start : 0) + "-", ThisHost()};
  }();
  return self;
}

bool Digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the process of `owner` may still be running (so its temporary
// must stay): an unreadable /proc/<pid>/stat other than a missing one
// counts as running.
bool MayRun(const TemporaryOwner& owner) {
  errno = 0;
  const std::optional<ProcessStat> stat = StatOf(std::to_string(owner.pid));
  if (!stat) return errno != ENOENT;
  return stat->state != 'Z' && stat->state != 'X' && stat->start == owner.start;
}

}  // namespace

bool TemporaryIsStale(const TemporaryOwner& owner) {
  return StatOf("self") && owner.host == Self().host && !MayRun(owner);
}

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
  std::random_device entropy;
  char random[16];
  std::snprintf(random, sizeof random, "%08x", unsigned(entropy()));
  const std::string tag = "." + Self().head + random + "@" + Self().host + std::string(kTail);
  std::string name = target.filename().string();
  // The target's name is cut (at a character's start) where the whole
  // would not fit the folder's limit: any name the folder takes can be
  // written through a temporary.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t limit = longest > 0 ? std::size_t(longest) : kNameMax;
  if (1 + name.size() + tag.size() > limit && limit > 1 + tag.size()) {
    std::size_t keep = limit - 1 - tag.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(std::max<std::size_t>(keep, 1));
  }
  std::filesystem::path temp = target;
  temp.replace_filename("." + name + tag);
  return temp;
}

std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTail)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(kTail.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  TemporaryOwner owner;
  owner.target = std::string(name.substr(0, dot));
  const std::string_view tag = name.substr(dot + 1);
  const std::size_t at = tag.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  owner.host = std::string(tag.substr(at + 1));
  const std::string_view numbers = tag.substr(0, at);
  const std::size_t first = numbers.find('-'), second = numbers.find('-', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  const std::string_view pid = numbers.substr(0, first), start = numbers.substr(first + 1, second - first - 1),
                         random = numbers.substr(second + 1);
  if (!Digits(pid) || !Digits(start) || random.size() != 8 ||
      random.find_first_not_of("0123456789abcdef") != std::string_view::npos || owner.host.empty() ||
      owner.host.size() > kHostLength) {
    return std::nullopt;
  }
  if (std::from_chars(pid.data(), pid.data() + pid.size(), owner.pid).ec != std::errc() ||
      std::from_chars(start.data(), start.data() + start.size(), owner.start).ec != std::errc() || owner.pid <= 0) {
    return std::nullopt;
  }
  return owner;
}

StaleSweep RemoveStaleTemporaries(const std::filesystem::path& folder) {
  StaleSweep sweep;
  if (!StatOf("self")) return sweep;  // no /proc: whose a temporary is cannot be told
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::optional<TemporaryOwner> owner = OwnerOfTemporary(item.path().filename().string());
    if (!owner || owner->host != Self().host || !item.is_regular_file(ec) || item.is_symlink(ec)) continue;
    if (MayRun(*owner)) continue;
    if (std::filesystem::remove(item.path(), ec)) {
      ++sweep.removed;
    } else if (ec) {
      if (sweep.failed++ == 0) sweep.why = item.path().string() + ": " + ec.message();
    }
  }
  return sweep;
}

}  // namespace ifs
