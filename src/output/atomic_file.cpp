#include "output/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/temporary_names.h"

namespace ifs {

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Fail(int err) {
  if (!failed_) error_ = std::strerror(err);
  failed_ = true;
}

void AtomicFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool AtomicFile::Open() {
  // A fresh name beside the target (naming this process, so that one left
  // by a kill can be told from one still being written), created
  // exclusively with the usual mode (0666 less the umask).
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path temp = TemporaryNameFor(target_);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail(errno);
      return false;
    }
    temp_ = temp;
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      Fail(errno);
      ::close(fd);
      Discard();
      return false;
    }
    return true;
  }
  Fail(EEXIST);
  return false;
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (file_ == nullptr) {
    if (!failed_) Fail(EBADF);
    return false;
  }
  if (!failed_ && std::ferror(file_)) Fail(EIO);
  if (!failed_ && std::fflush(file_) != 0) Fail(errno);
  if (!failed_ && ::fsync(fileno(file_)) != 0) Fail(errno);
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (!failed_ && closed != 0) Fail(errno);
  if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (failed_) {
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  AtomicFile file(path);
  const bool ok = file.Open() && file.Write(bytes) && file.Commit();
  if (!ok) error = file.error();
  return ok;
}

}  // namespace ifs
