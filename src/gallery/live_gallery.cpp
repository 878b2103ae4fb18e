#include "gallery/live_gallery.h"

#include "gallery/gallery_page.h"
#include "output/atomic_file.h"
#include "output/image_names.h"
#include "search/accept.h"

namespace ifs {

// One search's side of the gallery.
class LiveGallery::Job final : public SearchListener {
 public:
  Job(LiveGallery& gallery, unsigned job) : gallery_(gallery), job_(job) {}

  bool OnAccepted(SearchContext& ctx) override {
    gallery_.Counted(job_, ctx.stats);
    return true;
  }

  void OnSaved(const Find& find, const ImageSaveResult& result) override {
    if (!find.thumb.empty() && !result.thumb) {
      gallery_.Warn("could not save " + (gallery_.options_.folder / find.thumb).string() + ": " + result.thumb_error);
    }
    Find entry = AsSaved(find, result);
    entry.picks = gallery_.options_.picks;
    gallery_.Add(entry);
  }

 private:
  LiveGallery& gallery_;
  unsigned job_;
};

LiveGallery::LiveGallery(LiveGalleryOptions options)
    : options_(std::move(options)),
      script_path_(options_.folder / DataScriptName(options_.source)),
      saves_(*this) {}

LiveGallery::~LiveGallery() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void LiveGallery::Warn(const std::string& line) const {
  if (options_.warn) options_.warn("ifs-search: " + line);
}

void LiveGallery::Start() {
  started_ = std::chrono::steady_clock::now();
  std::string why;
  std::error_code ec;
  const std::filesystem::path thumbs = options_.folder / kThumbFolder;
  std::filesystem::create_directories(thumbs, ec);
  if (ec) Warn("could not make " + thumbs.string() + ": " + ec.message());
  if (!WriteGalleryPage(options_.folder, RunDataScripts(options_.source.parts), why)) {
    Warn("could not save " + (options_.folder / kGalleryPageName).string() + ": " + why);
  }
  const std::filesystem::path catalogue = options_.folder / CatalogueName(options_.source);
  {
    std::lock_guard<std::mutex> hold(catalogue_mutex_);
    if (!catalogue_.Start(catalogue, why)) Warn("could not start " + catalogue.string() + ": " + why);
  }
  std::unique_lock<std::mutex> hold(mutex_);
  const std::string text = DataText(false, StatsJson({}, 0));
  hold.unlock();
  Publish(text);
  writer_ = std::thread([this] { KeepWriting(); });
}

SearchListener& LiveGallery::Listen(unsigned job, SearchListener& next) {
  jobs_.push_back(std::make_unique<Job>(*this, job));
  chains_.push_back(std::make_unique<ListenerChain>(std::initializer_list<SearchListener*>{jobs_.back().get(), &next}));
  std::lock_guard<std::mutex> hold(mutex_);
  if (counts_.size() <= job) counts_.resize(job + 1);
  return *chains_.back();
}

void LiveGallery::Counted(unsigned job, const SearchStats& stats) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (counts_.size() <= job) counts_.resize(job + 1);
  counts_[job] = stats;
}

void LiveGallery::Add(const Find& entry) {
  const std::string line = CatalogueLine(entry);
  std::string page_line = FindPageJson(entry);
  {
    // Synced with the others of its commit (SyncCatalogue).
    std::lock_guard<std::mutex> hold(catalogue_mutex_);
    std::string why;
    if (!catalogue_.Write(line, why)) {
      Warn("could not add " + entry.code + " to " + (options_.folder / CatalogueName(options_.source)).string() +
           ": " + why);
    }
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back(std::move(page_line));
    ++added_;
  }
  wake_.notify_all();
}

void LiveGallery::SyncCatalogue() {
  std::lock_guard<std::mutex> hold(catalogue_mutex_);
  std::string why;
  const bool ok = catalogue_.Sync(why);
  if (!ok && !sync_failing_) {
    Warn("could not sync " + (options_.folder / CatalogueName(options_.source)).string() + ": " + why);
  }
  sync_failing_ = !ok;
}

std::vector<std::string> LiveGallery::Lines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

std::string LiveGallery::DataText(bool ended, const std::string& summary) {
  GalleryRun run = options_.run;
  run.ended = ended;
  run.updated = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
  run.summary = summary;
  written_ = added_;
  last_write_ = std::chrono::steady_clock::now();
  return DataScript(SourceId(options_.source), run, lines_);
}

void LiveGallery::Publish(const std::string& text) {
  std::string why;
  const bool ok = WriteFileAtomically(script_path_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                      why);
  if (!ok && !write_failing_) Warn("could not save " + script_path_.string() + ": " + why);
  write_failing_ = !ok;
}

void LiveGallery::KeepWriting() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    // Not before the interval is over; then once there is a new find, or
    // the heartbeat is due.
    wake_.wait_until(hold, last_write_ + options_.interval, [this] { return stopping_; });
    if (stopping_) return;
    wake_.wait_until(hold, last_write_ + options_.heartbeat, [this] { return stopping_ || added_ != written_; });
    if (stopping_) return;
    SearchStats sum;
    for (const SearchStats& s : counts_) sum += s;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const std::string text = DataText(false, StatsJson(sum, seconds));
    hold.unlock();  // the searches may report their finds meanwhile
    Publish(text);
    hold.lock();
  }
}

void LiveGallery::End(const SearchStats& stats, double seconds) {
  SyncCatalogue();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::unique_lock<std::mutex> hold(mutex_);
  const std::string text = DataText(true, StatsJson(stats, seconds));
  hold.unlock();
  Publish(text);
}

}  // namespace ifs
