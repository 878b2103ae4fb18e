#pragma once
// Whether this build has the exact vector kernels (x86-64 only) and this
// processor runs them (AVX2 and FMA), asked at run time: the program is
// built for any x86-64, and elsewhere the engine's steps do the work.

namespace ifs::exact {

bool KernelAvailable();

}  // namespace ifs::exact
