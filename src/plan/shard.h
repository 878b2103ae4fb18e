#pragma once
// A shard: this process's part of a run made by several (--shard I/N),
// and its one spelling, "I/N", in the command line, the records' summary
// and the gallery's data. The whole run, not sharded, is part 0 of 1: its
// spelling is "" wherever the program writes it, and "0/1" reads as it.

#include <string>
#include <string_view>

namespace ifs {

struct Shard {
  unsigned index = 0;  // I, from 0
  unsigned parts = 1;  // N; 1: the whole run

  bool sharded() const { return parts > 1; }
  // "I/N", or "" for the whole run.
  std::string text() const;
  friend bool operator==(const Shard&, const Shard&) = default;
};

// "I/N" with 0 <= I < N (numbers of up to nine digits); false with the
// reason, which names --shard.
bool ParseShard(std::string_view text, Shard& shard, std::string& why);

}  // namespace ifs
