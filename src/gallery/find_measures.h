#pragma once
// What the finds of a rebuilt gallery's catalogue lines lack that their
// codes tell (search/form_measures.h, search/shape_fingerprint.h: both are
// functions of the code alone): the worth of lines written before there was
// one, so that an older gallery is kept, sorted and shown by worth like a
// new one; and the family of each find its rule may keep, which a run works
// out only for the finds that might be kept when they come. The catalogue
// lines stay as they were.

#include <vector>

#include "gallery/gallery_input.h"

namespace ifs {

// Gives every find of the usable sources that has no worth its worth, on
// up to `threads` threads; the number of finds given one.
std::size_t GiveWorth(std::vector<GallerySourceInput>& sources, unsigned threads);

// Gives the finds of each usable source whose rule (its run.keep) ranks by
// families the families its kept set needs: of every find it may keep, and
// of every find better along the order.
void GiveFamilies(std::vector<GallerySourceInput>& sources, unsigned threads);

}  // namespace ifs
