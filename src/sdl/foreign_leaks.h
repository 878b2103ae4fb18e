#pragma once
// Memory that libraries behind SDL allocate and never free: libdbus (SDL's
// video start-up talks to the session bus) and the GL driver (loaded for the
// window's renderer, it sets itself up further at the first frame presented,
// and is unloaded again before the leak checker looks). Neither is ours, and
// both are built without frame pointers, so the leak checker's record of
// such an allocation ends at the allocator and no suppression file can name
// the library. In a build with AddressSanitizer the checker is told not to
// count what is allocated while one of these lives, around just those SDL
// calls (video start-up, the window with its renderer, presenting a frame);
// in every other build it is nothing.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ifs {

class ForeignLeaksIgnored {
 public:
#if defined(__SANITIZE_ADDRESS__)
  ForeignLeaksIgnored() { __lsan_disable(); }
  ~ForeignLeaksIgnored() { __lsan_enable(); }
#endif
  ForeignLeaksIgnored(const ForeignLeaksIgnored&) = delete;
  ForeignLeaksIgnored& operator=(const ForeignLeaksIgnored&) = delete;
#if !defined(__SANITIZE_ADDRESS__)
  ForeignLeaksIgnored() = default;
#endif
};

}  // namespace ifs
