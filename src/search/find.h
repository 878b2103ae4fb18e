#pragma once
// An accepted attractor as its record tells it. It is taken at the
// acceptance, so that it can be reported once its files are written, by
// then the search has long moved on.

#include <cstdint>
#include <string>

namespace ifs {

struct Find {
  std::string code;
  std::string file;             // the PCX file's name, in the output folder
  double lyapunov = 0;          // bits per iteration
  double dimension = 0;         // correlation dimension
  std::uint64_t candidate = 0;  // its number among its search's candidates
  std::uint64_t iterations = 0; // the search's iterations up to it, its own included
  std::uint64_t seed = 0;
  unsigned stream = 0;          // the random stream of its search (inspect --stream)
};

}  // namespace ifs
