// The backend of a build without the window library: always headless.

#include <cstdio>

#include "platform/visible_text.h"
#include "run/backend.h"

namespace ifs {
namespace {

// A display that is never there: a forced window without a window backend
// meets the adapter detection's "no".
class AbsentDisplay final : public Display {
 public:
  bool Available() override { return false; }
  bool EnterGraphics() override { return false; }
  void LeaveGraphics() override {}
};

}  // namespace

bool DisplayNamed() { return false; }

Backend MakeBackend(const BackendOptions& options, Screen& screen, const std::string& output_dir) {
  Backend backend;
  backend.speaker = std::make_unique<SilentSpeaker>();
  if (options.choice == BackendChoice::kWindow) {
    backend.display = std::make_unique<AbsentDisplay>();
    screen.AttachDisplay(backend.display.get());
  } else if (options.choice == BackendChoice::kDefault) {
    std::fprintf(stderr, "ifs-search: built without a window; drawing in memory, images go to %s\n",
                 Visible(output_dir).c_str());
  }
  return backend;
}

}  // namespace ifs
