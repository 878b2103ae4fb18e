#pragma once
// The program's own lines on the terminal: records of finds on stdout, and
// a status line on stderr that is refreshed in place. One lock keeps them
// from tearing each other when several searches report at once.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace ifs {

// A person reading the finds' lines as they come reads no more than this
// many a second.
constexpr int kListingsPerSecond = 2;

class TerminalLines {
 public:
  TerminalLines(std::FILE* out = stdout, std::FILE* err = stderr);

  // Whether stderr is a terminal, so a status line can be shown.
  bool status_enabled() const { return status_enabled_; }
  bool out_is_terminal() const { return out_is_terminal_; }

  // A record line on stdout (the status line is wiped first).
  void Record(const std::string& line);
  // A record line for a person to read: on a terminal, a line comes no
  // sooner than 1 / kListingsPerSecond seconds after the one before, and
  // one that would is left out (the first time, a message says so); when
  // stdout is not a terminal, every line, as Record.
  void Listing(const std::string& line);
  // A message line on stderr, on one line (Visible; the status line is
  // wiped first).
  void Message(const std::string& line);
  // Replaces the status line (no-op when stderr is not a terminal).
  void Status(const std::string& line);
  // Removes the status line.
  void EndStatus();

 private:
  void WipeLocked();
  void LineLocked(std::FILE* stream, const std::string& line);

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* err_;
  bool status_enabled_;
  bool out_is_terminal_;
  bool status_shown_ = false;
  std::chrono::steady_clock::time_point last_listing_{};
  bool listed_ = false;
  std::uint64_t unlisted_ = 0;
};

}  // namespace ifs
