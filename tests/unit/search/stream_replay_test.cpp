// A stream of a search played again from find to find: each find is reached
// from the one before, with the numbers it had, and drawn as the search drew
// it, to the pixel.

#include <gtest/gtest.h>

#include "output/image_names.h"
#include "output/pcx_file.h"
#include "search/replay.h"
#include "search/search_driver.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;

class Keep final : public SearchListener {
 public:
  explicit Keep(int count) : left_(count) {}
  bool OnAccepted(SearchContext& ctx) override {
    finds.push_back({ctx.s.code, ctx.stats.candidates, ctx.s.lyap, ctx.s.dim});
    return --left_ > 0;
  }
  struct Kept {
    std::string code;
    std::uint64_t candidate;
    double lyapunov, dimension;
  };
  std::vector<Kept> finds;

 private:
  int left_;
};

TEST(StreamReplayTest, ReachesEveryFindInTurnAndDrawsItAsTheSearchDid) {
  for (const auto& [stream, bounds] : {std::pair{0u, Thresholds{}}, std::pair{3u, Thresholds{1.3, -0.3}}}) {
    Headless h(5);
    h.ctx.options.stream = stream;
    h.ctx.options.thresholds = bounds;
    Keep keep(4);
    h.ctx.listener = &keep;
    ASSERT_EQ(RunSearch(h.ctx), 0);
    ASSERT_EQ(keep.finds.size(), 4u);

    StreamReplay replay(5, stream, bounds);
    // The second find is skipped: played through without a screen.
    for (std::size_t k : {0, 2, 3}) {
      const Keep::Kept& f = keep.finds[k];
      ASSERT_TRUE(replay.PlayTo(f.candidate)) << k;
      EXPECT_EQ(replay.state().code, f.code);
      Screen screen;
      const Inspection r = replay.DrawCurrent(screen);
      EXPECT_EQ(r.verdict, Inspection::Verdict::kAccepted);
      EXPECT_EQ((std::pair{r.lyapunov, r.dimension}), (std::pair{f.lyapunov, f.dimension}));
      EXPECT_EQ(EncodePcx(screen, 0, 0, 799, 599), testing::ReadBytes(h.dir / ImageFileName(f.code)))
          << "find " << k << " of stream " << stream;
    }
    EXPECT_FALSE(replay.PlayTo(keep.finds[1].candidate)) << "behind";
  }
}

}  // namespace
}  // namespace ifs
