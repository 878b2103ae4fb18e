#include "gallery/catalogue_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <tuple>

#include "output/text_file.h"

namespace ifs {

CatalogueAppender::~CatalogueAppender() {
  if (fd_ >= 0) ::close(fd_);
}

bool CatalogueAppender::Open(int flags, std::string& why) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | flags, 0666);
  if (fd_ < 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

FileLock CatalogueAppender::Claim(const std::filesystem::path& path, std::string& why) {
  path_ = path;
  if (!Open(0, why)) return FileLock::kFailed;
  const FileLock lock = LockForWriting(fd_, why);
  if (lock == FileLock::kTaken || lock == FileLock::kUnsupported) return lock;
  Release();
  return lock;
}

void CatalogueAppender::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::uint64_t CatalogueAppender::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return std::uint64_t(st.st_size);
}

bool CatalogueAppender::Append(std::string_view line, std::string& why) { return Write(line, why) && Sync(why); }

bool CatalogueAppender::Write(std::string_view line, std::string& why) {
  if (fd_ < 0 && !Open(0, why)) return false;
  struct stat before {};
  if (::fstat(fd_, &before) != 0) {
    why = std::strerror(errno);
    return false;
  }
  std::string text(line);
  text += '\n';
  const ssize_t wrote = ::write(fd_, text.data(), text.size());
  if (wrote != ssize_t(text.size())) {
    why = wrote < 0 ? std::strerror(errno) : "the disk took only part of it";
    if (wrote > 0 && ::ftruncate(fd_, before.st_size) != 0) why += " (and the part could not be cut off)";
    return false;
  }
  return true;
}

bool CatalogueAppender::Sync(std::string& why) {
  if (fd_ < 0) return true;  // nothing written
  if (::fdatasync(fd_) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadCatalogueFile(const std::filesystem::path& path, std::vector<Find>& entries, CatalogueDamage& damage,
                       std::string& why) {
  std::string text;
  if (!ReadTextFile(path, text, why)) return false;
  entries.clear();
  damage = {};
  std::set<std::tuple<std::uint64_t, unsigned, std::uint64_t>> seen;  // seed, stream, candidate
  std::size_t at = 0;
  for (std::size_t number = 1; at < text.size(); ++number) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      damage.skipped.push_back({number, "is cut off (no newline at its end)"});
      break;
    }
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    std::string reason;
    Find entry;
    if (!ParseCatalogueLine(line, entry, reason)) {
      damage.skipped.push_back({number, "is not a find: " + reason});
      continue;
    }
    if (!seen.insert({entry.seed, entry.stream, entry.candidate}).second) {
      ++damage.repeats;
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

bool ReadCatalogueFile(const std::filesystem::path& path, std::vector<Find>& entries, std::string& why) {
  CatalogueDamage damage;
  if (!ReadCatalogueFile(path, entries, damage, why)) return false;
  if (damage.skipped.empty()) return true;
  const CatalogueDamage::Line& first = damage.skipped.front();
  why = path.string() + " line " + std::to_string(first.number) + " " + first.why;
  return false;
}

}  // namespace ifs
