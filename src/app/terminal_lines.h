#pragma once
// The program's own lines on the terminal: records of finds on stdout, and
// a status line on stderr that is refreshed in place. One lock keeps them
// from tearing each other when several searches report at once.

#include <cstdio>
#include <mutex>
#include <string>

namespace ifs::app {

class TerminalLines {
 public:
  TerminalLines(std::FILE* out = stdout, std::FILE* err = stderr);

  // Whether stderr is a terminal, so a status line can be shown.
  bool status_enabled() const { return status_enabled_; }
  bool out_is_terminal() const { return out_is_terminal_; }

  // A record line on stdout (the status line is wiped first).
  void Record(const std::string& line);
  // A message line on stderr, on one line (Visible; the status line is
  // wiped first).
  void Message(const std::string& line);
  // Replaces the status line (no-op when stderr is not a terminal).
  void Status(const std::string& line);
  // Removes the status line.
  void EndStatus();

 private:
  void WipeLocked();
  void Line(std::FILE* stream, const std::string& line);

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* err_;
  bool status_enabled_;
  bool out_is_terminal_;
  bool status_shown_ = false;
};

}  // namespace ifs::app
