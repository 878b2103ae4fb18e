#pragma once
// Writing a file so that it is either complete or not there: the bytes go
// to a temporary file in the same directory (named for this process:
// output/temporary_names.h), which is flushed and renamed
// over the target on Commit. Until then, and whenever anything fails, an
// older file of the target's name is left as it was; the temporary file is
// removed if the object goes away uncommitted.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace ifs {

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; false (with error()) when it cannot.
  bool Open();
  // The open stream, for writers that want one (libpng, say).
  std::FILE* stream() { return file_; }
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes, syncs, closes and renames: true when the target is complete.
  bool Commit();

  const std::string& error() const { return error_; }
  const std::filesystem::path& target() const { return target_; }
  // The temporary file, once open: for a writer that opens it by name
  // itself (a video muxer reads back what it wrote). Whatever it writes is
  // synced and renamed by Commit as the stream's bytes are.
  const std::filesystem::path& temporary() const { return temp_; }

 private:
  void Fail(int err);
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  std::string error_;
  bool failed_ = false;
};

// The whole of `bytes` to `path` through an AtomicFile.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

}  // namespace ifs
