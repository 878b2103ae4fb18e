#include "output/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace ifs {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// A fresh name beside the target, created exclusively with the usual mode
// (0666 less the umask).
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temp, int& err) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto tag = (std::uint64_t(entropy()) << 32) ^ entropy();
    temp = path;
    temp.replace_filename("." + path.filename().string() + "." + std::to_string(tag % 1000000007) + ".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    err = errno;
    if (err != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  std::filesystem::path temp;
  int err = 0;
  const int fd = CreateTemporary(path, temp, err);
  if (fd < 0) {
    error = Reason(err);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      err = wrote < 0 ? errno : ENOSPC;
      break;
    }
    done += std::size_t(wrote);
  }
  if (done == bytes.size() && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    error = Reason(err);
    return false;
  }
  return true;
}

}  // namespace ifs
