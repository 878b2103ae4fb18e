#pragma once
// The independent programs the tests hold the program against, as
// tests/peers.py lists them: where one is missing a test is skipped with the
// same words as there (and ctest reports it as skipped). The set-up step of
// `make test` installs every one, so on CI (CI=true, which .ci/run sets) a
// skipped test fails the run instead (tests/test_main.cpp).

#include <cctype>
#include <cstdlib>
#include <string>

namespace ifs::testing {

// The status of a run with skipped tests, which ctest reports as skipped.
constexpr int kSkipped = 77;

// Whether this is a CI run (CI=true or CI=1), where nothing may be skipped.
inline bool OnCi() {
  const char* ci = std::getenv("CI");
  std::string value = ci != nullptr ? ci : "";
  for (char& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
  return value == "true" || value == "1";
}

// The words of the skip when the peer is missing, else "".
inline std::string MissingPeer(const std::string& name) {
  struct Peer {
    const char* name;
    const char* what;
    const char* package;
    const char* check;  // a shell command that succeeds when it is there
  };
  static const Peer kPeers[] = {
      {"pillow", "Pillow for /usr/bin/python3", "python3-pil", "/usr/bin/python3 -c 'import PIL' 2>/dev/null"},
      {"netpbm", "netpbm's pcxtoppm", "netpbm", "command -v pcxtoppm >/dev/null 2>&1"},
      {"imagemagick", "ImageMagick's /usr/bin/convert", "imagemagick",
       "/usr/bin/convert -version 2>/dev/null | grep -q ImageMagick"},
      {"flam3", "flam3-render", "flam3-utils", "command -v flam3-render >/dev/null 2>&1"},
  };
  for (const Peer& p : kPeers) {
    if (name != p.name) continue;
    if (std::system(p.check) == 0) return "";
    return std::string("needs ") + p.what + " (Debian package " + p.package + ")";
  }
  return "needs " + name + " (not a known peer)";
}

}  // namespace ifs::testing

// Skips the calling test unless the peer is there.
#define IFS_REQUIRE_PEER(name)                                                     \
  do {                                                                             \
    if (const std::string why = ::ifs::testing::MissingPeer(name); !why.empty()) { \
      GTEST_SKIP() << why;                                                         \
    }                                                                              \
  } while (0)
