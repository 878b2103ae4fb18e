#pragma once
// Writing a file so that it is either complete or not there: the bytes go
// to a temporary file in the same directory, which is flushed, synced and
// put in place under the target's name on Commit, and its folder synced
// after that. Until then, and whenever anything fails, an older file of the
// target's name is left as it was; the temporary file is removed if the
// object goes away uncommitted.
//
// The temporary file is a hidden file beside the target, named for this
// process (output/temporary_names.h); or, asked for and where the file system allows it,
// it has no name at all until it is complete (O_TMPFILE), so that a
// process killed at any moment leaves nothing behind, and making it needs
// no lock of the folder (many writers in one folder do not wait for each
// other). It is then linked under the target's name, or, when a file of
// that name is there already, linked under a temporary name and renamed
// over it.
//
// Many files can be committed together (one sync for many): each is
// sealed once written, and CommitTogether then hands all of them to the
// disk at once, waits for their data, puts each in place and syncs each
// folder once. A file is in place only once its data are on the disk.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace ifs {

class AtomicFile {
 public:
  enum class Temporary { kNamed, kUnnamed };
  explicit AtomicFile(std::filesystem::path target, Temporary temporary = Temporary::kNamed);
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; false (with error()) when it cannot.
  bool Open();
  // The open stream, for writers that want one (libpng, say).
  std::FILE* stream() { return file_; }
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes what was written to the system: false (with error()) when the
  // file failed.
  bool Seal();
  // Seals, syncs, closes and puts the file in place, then syncs the
  // folder: true when the target is complete and in place.
  bool Commit();
  // Gives up the file now: the temporary goes, the target stays as it was.
  void Abandon(const std::string& why);

  bool committed() const { return committed_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& target() const { return target_; }
  // The temporary file, once open: for a writer that opens it by name
  // itself (a video muxer reads back what it wrote). Whatever it writes is
  // synced and renamed by Commit as the stream's bytes are.
  const std::filesystem::path& temporary() const { return temp_; }

 private:
  friend void CommitTogether(std::span<AtomicFile* const> files);
  void Fail(int err);
  void Discard();
  bool Attach(int fd);
  // A new file of a temporary name beside the target: made by `make(name)`
  // (true, or false with errno), tried under fresh names while taken.
  template <typename Make>
  bool NameTemporary(Make make);
  // The unnamed file under `name`; false with errno.
  bool Link(const std::filesystem::path& name);
  // The data on the disk, once (on any thread: a failure is kept for
  // SyncAndPlace).
  void SyncData();
  // The data on the disk, the file put in place, the stream closed.
  bool SyncAndPlace();
  bool Place();

  std::filesystem::path target_;
  std::filesystem::path temp_;  // the temporary file's name, while it has one
  Temporary temporary_;
  bool unnamed_ = false;  // made without a name (O_TMPFILE)
  std::FILE* file_ = nullptr;
  std::string error_;
  bool failed_ = false;
  bool committed_ = false;
  bool synced_ = false;  // its data on the disk, or
  int sync_errno_ = 0;   // why not
};

// Commits every file (each sealed or not yet): the data of all of them
// synced, each put in place, then each folder they are in synced once.
// Each file's committed() and error() tell how it went; one that failed is
// gone, its target as it was.
void CommitTogether(std::span<AtomicFile* const> files);

// `path` written whole or not at all: `encode(file)` writes into the opened
// file and returns false on failure, with its reason in `error` or, when it
// leaves `error` empty, the file's own; the file is then abandoned.
template <typename Encode>
bool WriteAtomically(const std::filesystem::path& path, std::string& error, Encode encode) {
  AtomicFile file(path);
  if (!file.Open() || !encode(file)) {
    if (error.empty()) error = file.error();
    return false;
  }
  if (!file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}

// The whole of `bytes` to `path` through an AtomicFile.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace ifs
