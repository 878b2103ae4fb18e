#include "film/film_maker.h"

#include "film/sink_thread.h"

namespace ifs::film {

FilmResult MakeFilm(const FilmSurvey& survey, const FrameRenderer& renderer, Exposure exposure,
                    std::unique_ptr<FrameSink> sink, const std::atomic<bool>* cancel,
                    const std::function<void(std::uint64_t)>& progress, const std::vector<std::uint64_t>& chosen) {
  FilmResult result;
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  SinkThread writer(std::move(sink));
  const PictureLook& look = renderer.look();
  const std::size_t count = chosen.empty() ? survey.frames.size() : chosen.size();
  for (std::size_t k = 0; k < count && !cancelled(); ++k) {
    const std::size_t f = chosen.empty() ? k : std::size_t(chosen[k]);
    RgbFrame picture(look.width, look.height);  // black
    if (const auto ready = exposure.pictures.find(f); ready != exposure.pictures.end()) {
      picture = std::move(ready->second);
      exposure.pictures.erase(ready);
    } else if (survey.frames[f].attractor()) {
      const std::optional<DrawnCells> drawn = renderer.Draw(survey.frames[f]);
      if (!drawn || !renderer.Tone(*drawn, exposure.full[f], picture)) break;
    }
    if (!writer.Put(std::move(picture))) break;
    if (progress) progress(k + 1);
  }
  if (writer.Finish(cancel)) return result;
  if (cancelled()) {
    result.outcome = FilmResult::Outcome::kCancelled;
  } else {
    result.outcome = FilmResult::Outcome::kFailed;
    result.error = writer.error();
  }
  return result;
}

}  // namespace ifs::film
