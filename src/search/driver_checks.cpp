#include "search/driver_checks.h"

#include "search/accept.h"
#include "steps/iteration.h"

namespace ifs {

void CheckStep(SearchContext& ctx) {
  SearchState& s = ctx.s;
  const Judgement j = EstimateAndJudge(s, ctx.rng, ctx.options.thresholds);

  // The stores below are made in this order; the last one made wins.
  Ending ending = j.ending();
  if (j.accept) {
    const bool measure = ctx.options.measure_form || ctx.options.form_minimums.any();
    ctx.form = measure ? MeasureForm(s, ctx.platform.screen) : FormMeasures{};
    if (ctx.options.form_minimums.Keeps(ctx.form)) {
      AcceptAttractor(ctx);
    } else {
      ending = Ending::kPicks;  // short of the picks' form: as a rejection, no image, no sound, no record
    }
    s.state = STATE_NEW;
  }
  if (j.degenerate) s.state = STATE_NEW;  // as a rejection: no image, no sound, no record
  if (j.escaped) s.state = STATE_NEW;
  if (j.rejected()) s.state = STATE_NEW;
  if (j.ends()) CountEnding(ctx.stats, ending);

  if (!ctx.platform.keyboard.PollKey().empty() || ctx.stop) s.state = STATE_QUIT;

  Advance(s);
}

}  // namespace ifs
