#pragma once
// What a search tells whoever runs it: that it has started, and of every
// accepted attractor.

#include "output/image_saver.h"
#include "output/thumbnail.h"
#include "search/find.h"

namespace ifs {

struct SearchContext;

// Told when the search has been seeded, and of every accepted attractor:
// once its save is handed over (on the search's thread, before the two
// tones are queued; returning false ends the search, as a key would), and
// once its files are written or have failed (on the thread that wrote
// them, with the find as it was taken at the acceptance; the finds of one
// search arrive in the order found).
class SearchListener {
 public:
  virtual ~SearchListener() = default;
  virtual void OnStart(SearchContext& ctx) { (void)ctx; }
  // The find as taken at the acceptance, with the names of the files it is
  // to be saved in, before its save is handed over (on the search's
  // thread): a listener may leave files out, by making their names "".
  // With none left the screen is not even copied; the find is still
  // reported in its turn.
  virtual void ChooseFiles(Find& find) { (void)find; }
  virtual bool OnAccepted(SearchContext& ctx) = 0;
  // How the find's thumbnail is drawn, when the listener draws it (as its
  // poster shows it, say): called by the saver's thread; nothing, the
  // thumbnail made from the screen.
  virtual const ThumbnailDrawer* Thumbnails() const { return nullptr; }
  virtual void OnSaved(const Find& find, const ImageSaveResult& result) {
    (void)find;
    (void)result;
  }
};

}  // namespace ifs
