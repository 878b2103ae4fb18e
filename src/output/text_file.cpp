#include "output/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ifs {

bool ReadTextFile(const std::filesystem::path& path, std::string& text, std::string& why) {
  // Opened without waiting, so that a FIFO with no writer or a device does
  // not hold the command before it is looked at.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = path.string() + " cannot be read: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  const int err = errno;
  if (!stated || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    ::close(fd);
    why = path.string() + (!stated               ? " cannot be read: " + std::string(std::strerror(err))
                           : S_ISDIR(st.st_mode) ? " is a folder, not a file"
                                                 : " is a device, not a file");
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  text.clear();
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = path.string() + " cannot be read: " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, std::size_t(got));
  }
  ::close(fd);
  return true;
}

}  // namespace ifs
