#pragma once
// Several listeners of one search heard as one, in the order given: each is
// told everything, and the search goes on only while every one of them
// says so.

#include <initializer_list>
#include <vector>

#include "search/search_listener.h"

namespace ifs {

class ListenerChain final : public SearchListener {
 public:
  ListenerChain(std::initializer_list<SearchListener*> listeners) : listeners_(listeners) {}

  void OnStart(SearchContext& ctx) override {
    for (SearchListener* l : listeners_) l->OnStart(ctx);
  }
  void ChooseFiles(Find& find) override {
    for (SearchListener* l : listeners_) l->ChooseFiles(find);
  }
  bool OnAccepted(SearchContext& ctx) override {
    bool go_on = true;
    for (SearchListener* l : listeners_) go_on = l->OnAccepted(ctx) && go_on;
    return go_on;
  }
  void OnSaved(const Find& find, const ImageSaveResult& result) override {
    for (SearchListener* l : listeners_) l->OnSaved(find, result);
  }
  // The first listener's that draws them.
  const ThumbnailDrawer* Thumbnails() const override {
    for (SearchListener* l : listeners_) {
      if (const ThumbnailDrawer* draw = l->Thumbnails()) return draw;
    }
    return nullptr;
  }

 private:
  std::vector<SearchListener*> listeners_;
};

}  // namespace ifs
