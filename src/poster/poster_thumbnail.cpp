#include "poster/poster_thumbnail.h"

#include "output/thumbnail.h"
#include "poster/drawn_cells.h"
#include "poster/picture_look.h"
#include "search/form_measures.h"
#include "search/trimmed_box.h"
#include "state/code.h"
#include "state/search_state.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

// Render's default look at the thumbnail's size, one cell a pixel.
PictureLook ThumbnailLook() {
  PictureLook look;
  look.width = kThumbWidth;
  look.height = kThumbHeight;
  look.supersample = 1;
  look.points = kThumbPoints;
  look.palette = *NamedPalette(DefaultPaletteFor(look.map_colouring), look.map_colouring);
  return look;
}

}  // namespace

bool DrawPosterThumbnail(std::string_view code, std::vector<std::uint8_t>& pixels) {
  SearchState s;
  StartCandidate(s, *CoefficientsOf(code));
  const MeasuringOrbit orbit = MeasuringOrbitOf(s.coef, s.p1, s.code);
  if (orbit.xs.empty()) return false;
  const OrbitBox box = TrimmedBoxes(orbit.xs, orbit.ys, kDefaultFrameShare).Box(kDefaultFrameShare);
  static const PictureLook look = ThumbnailLook();  // made once: its palette's waves are not cheap
  const std::optional<DrawnCells> drawn = DrawCells(look, s.coef, box, DrawSettings{});
  if (!drawn) return false;
  const std::unique_ptr<ToneMap> map = ToneCells(look, *drawn);
  pixels.assign(std::size_t(kThumbWidth) * kThumbHeight * 3, 0);
  map->FillRows(0, map->height(), pixels.data());
  return true;
}

}  // namespace ifs
