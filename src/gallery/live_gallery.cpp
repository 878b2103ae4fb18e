#include "gallery/live_gallery.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "gallery/gallery_page.h"
#include "output/atomic_file.h"
#include "output/image_names.h"
#include "search/accept.h"
#include "search/shape_fingerprint.h"

namespace ifs {
namespace {

// Without a rule every find keeps all its pictures.
KeepRule RuleOf(const std::optional<KeepRule>& keep) {
  return keep ? *keep : KeepRule{std::numeric_limits<std::size_t>::max(), KeepOrder::kFound, true, 0};
}

}  // namespace

// One search's side of the gallery.
class LiveGallery::Job final : public SearchListener {
 public:
  Job(LiveGallery& gallery, unsigned job) : gallery_(gallery), job_(job) {}

  void ChooseFiles(Find& find) override { gallery_.Choose(find); }

  const ThumbnailDrawer* Thumbnails() const override {
    return gallery_.options_.thumbnails ? &gallery_.options_.thumbnails : nullptr;
  }

  bool OnAccepted(SearchContext& ctx) override {
    gallery_.Counted(job_, ctx.stats);
    return true;
  }

  void OnSaved(const Find& find, const ImageSaveResult& result) override {
    if (!find.thumb.empty() && !result.thumb && !result.thumb_error.empty()) {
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
      source_(options_.source),
      index_path_(options_.folder / DataScriptName(source_)),
      saves_(*this),
      kept_(RuleOf(options_.keep)) {
  options_.run.keep = options_.keep;
}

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

bool LiveGallery::Start(std::string& refused) {
  started_ = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> hold(catalogue_mutex_);
    std::string why;
    const RunOfProcess run{options_.run.seed, options_.source, options_.run.streams};
    switch (ClaimRunCatalogue(options_.folder, run, catalogue_, source_, why)) {
      case CatalogueClaim::kHeld:
        refused = why;
        return false;
      case CatalogueClaim::kUnlocked:
      case CatalogueClaim::kFailed:
        Warn(why);
        break;
      case CatalogueClaim::kClaimed:
        break;
    }
  }
  index_path_ = options_.folder / DataScriptName(source_);
  std::string why;
  if (options_.keep) {
    // The rule, where a damaged index cannot take it with it.
    bool failing = false;
    Publish(options_.folder / KeepRuleFileName(source_), KeepRuleJson(*options_.keep) + "\n", failing);
  }
  std::error_code ec;
  const std::filesystem::path thumbs = options_.folder / kThumbFolder;
  std::filesystem::create_directories(thumbs, ec);
  if (ec) Warn("could not make " + thumbs.string() + ": " + ec.message());
  // The folders the page's commands write into (where they cannot be made, only the commands fail).
  for (const std::string_view name : {kPosterFolder, kFilmFolder}) std::filesystem::create_directories(options_.folder / name, ec);
  if (!WriteGalleryPage(options_.folder, FolderDataScripts(options_.folder, RunDataScripts(source_)), why)) {
    Warn("could not save " + (options_.folder / kGalleryPageName).string() + ": " + why);
  }
  std::unique_lock<std::mutex> hold(mutex_);
  const std::string text = IndexText(false, StatsJson({}, 0));
  hold.unlock();
  PublishIndex(text);
  writer_ = std::thread([this] { KeepWriting(); });
  return true;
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

void LiveGallery::Choose(Find& find) {
  // The family of a find that may be kept, worked out on the search's own
  // thread (the set's rule never changes).
  if (NeedsFamilies(kept_.rule()) && find.family.empty()) {
    bool may = false;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      may = kept_.MayTake(find);
    }
    if (may) find.family = FamilyOfCode(find.code);
  }
  std::lock_guard<std::mutex> hold(mutex_);
  KeptSet::Taken taken = kept_.Take(find);
  freed_.codes.insert(freed_.codes.end(), taken.freed_codes.begin(), taken.freed_codes.end());
  freed_.pcx.insert(freed_.pcx.end(), taken.freed_pcx.begin(), taken.freed_pcx.end());
  if (!taken.kept) {
    find.file.clear();
    find.png.clear();
    find.thumb.clear();
  } else if (!taken.pcx) {
    find.file.clear();  // no PCX files kept, or a better kept find's has its name
  }
}

void LiveGallery::RemoveFreed() {
  // The finds that take a name again are put in place by this thread
  // alone, after this: a name not held now can go, once the index on the
  // disk no longer names it.
  std::vector<std::filesystem::path> gone;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const std::string& code : removable_.codes) {
      if (kept_.HoldsCode(code)) continue;
      gone.push_back(options_.folder / PngFileName(code));
      gone.push_back(options_.folder / ThumbPath(code));
    }
    for (const std::string& pcx : removable_.pcx) {
      if (!kept_.HoldsPcx(pcx)) gone.push_back(options_.folder / pcx);
    }
    removable_.codes.clear();
    removable_.pcx.clear();
  }
  for (const std::filesystem::path& path : gone) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      Warn("could not remove " + path.string() + ": " + std::strerror(errno));
    }
  }
}

bool LiveGallery::StillWanted(FindId id, SavedFile file) {
  std::lock_guard<std::mutex> hold(mutex_);
  return kept_.Kept(id) && (file != SavedFile::kPcx || kept_.OwnsPcx(id));
}

void LiveGallery::Add(const Find& entry) {
  const std::string line = CatalogueLine(entry);
  {
    // Synced with the others of its commit (SyncCatalogue).
    std::lock_guard<std::mutex> hold(catalogue_mutex_);
    std::string why;
    if (!catalogue_.Write(line, why)) {
      Warn("could not add " + entry.code + " to " + (options_.folder / CatalogueName(source_)).string() + ": " +
           why);
    }
  }
  {
    std::lock_guard<std::mutex> hold(mutex_);
    histograms_.Add(entry);
    ++added_;
    // A row of the page's data for a find reported with its pictures.
    const FindId id = IdOf(entry);
    if (kept_.Kept(id) && !(entry.png.empty() && entry.thumb.empty())) {
      kept_.SetRow(id, rows_++);
      index_.tail.push_back(FindPageJson(entry));
    }
  }
  wake_.notify_all();
}

void LiveGallery::SyncCatalogue() {
  std::lock_guard<std::mutex> hold(catalogue_mutex_);
  std::string why;
  const bool ok = catalogue_.Sync(why);
  if (!ok && !sync_failing_) {
    Warn("could not sync " + (options_.folder / CatalogueName(source_)).string() + ": " + why);
  }
  sync_failing_ = !ok;
}

std::string LiveGallery::IndexText(bool ended, const std::string& summary) {
  GalleryRun run = options_.run;
  run.ended = ended;
  run.updated =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  run.summary = summary;
  written_ = added_;
  last_write_ = std::chrono::steady_clock::now();
  index_.finds = histograms_.finds();
  index_.histograms = histograms_.Json();
  index_.kept = kept_.Rows();
  index_.without_pcx = kept_.RowsWithoutPcx();
  unpublished_.Take(freed_);
  return IndexScript(SourceId(source_), run, index_);
}

void LiveGallery::PublishIndex(const std::string& text) {
  if (!Publish(index_path_, text, index_failing_)) return;  // the older index on the disk still names them
  std::lock_guard<std::mutex> hold(mutex_);
  removable_.Take(unpublished_);
}

bool LiveGallery::Publish(const std::filesystem::path& path, const std::string& text, bool& failing) {
  std::string why;
  const bool ok = WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, why);
  if (!ok && !failing) Warn("could not save " + path.string() + ": " + why);
  failing = !ok;
  return ok;
}

void LiveGallery::WriteChunks(std::unique_lock<std::mutex>& hold) {
  // Only this thread takes rows from the tail's front; the searches' finds
  // join it at the back meanwhile.
  while (index_.tail.size() >= kChunkRows) {
    const std::size_t chunk = index_.chunks.size();
    const std::string name = ChunkScriptName(source_, chunk);
    const std::vector<std::string> rows(index_.tail.begin(), index_.tail.begin() + std::ptrdiff_t(kChunkRows));
    const std::string text = ChunkScript(SourceId(source_), chunk, index_.first_tail_row, rows);
    hold.unlock();
    const bool ok = Publish(options_.folder / name, text, chunk_failing_);
    hold.lock();
    if (!ok) return;  // the rows stay in the index's tail, to be tried again
    index_.tail.erase(index_.tail.begin(), index_.tail.begin() + std::ptrdiff_t(kChunkRows));
    index_.chunks.push_back(name);
    index_.first_tail_row += kChunkRows;
  }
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
    WriteChunks(hold);
    SearchStats sum;
    for (const SearchStats& s : counts_) sum += s;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const std::string text = IndexText(false, StatsJson(sum, seconds));
    hold.unlock();  // the searches may report their finds meanwhile
    PublishIndex(text);
    hold.lock();
  }
}

std::size_t LiveGallery::KeptCount() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

void LiveGallery::End(const SearchStats& stats, double seconds, const std::string& ended_by) {
  {
    std::lock_guard<std::mutex> hold(mutex_);  // the writer copies the run into each index
    options_.run.ended_by = ended_by;
  }
  SyncCatalogue();
  RemoveFreed();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::unique_lock<std::mutex> hold(mutex_);
  WriteChunks(hold);
  const std::string text = IndexText(true, StatsJson(stats, seconds));
  hold.unlock();
  PublishIndex(text);
  RemoveFreed();
}

}  // namespace ifs
