#pragma once
// The gallery of a search that is running (--gallery): in the output folder
// the page, written when the run starts; the catalogue of this process,
// started anew and added to once each find's images are written (on the
// thread that wrote them); beside the PCX file of each find its PNG and its
// thumbnail, which its searches write with it (they must save both:
// SearchOptions::files); and the data script for the page, rewritten
// at most every few seconds while finds come (and now and then without,
// so that the page sees the run is alive), and once at the end with the
// run's final counts, marked ended. A file that cannot be written is
// warned about and the search goes on.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gallery/catalogue_file.h"
#include "search/find_lines.h"
#include "gallery/data_script.h"
#include "gallery/gallery_names.h"
#include "output/image_saver.h"
#include "search/listener_chain.h"
#include "search/picks.h"
#include "search/search_context.h"

namespace ifs {

struct LiveGalleryOptions {
  std::filesystem::path folder;
  Shard source;          // this process's part of the run
  GalleryRun run;        // what the page says of the run (seed, jobs, streams, command, ...)
  Picks picks;           // the run's picks, carried by every catalogue line
  std::function<void(const std::string&)> warn;  // one line, for stderr
  std::chrono::milliseconds interval{2000};      // the least time between two writes of the data
  std::chrono::milliseconds heartbeat{10000};    // the most, while the run goes
};

class LiveGallery {
 public:
  explicit LiveGallery(LiveGalleryOptions options);
  // Stops writing; the data script says ended only after End.
  ~LiveGallery();
  LiveGallery(const LiveGallery&) = delete;
  LiveGallery& operator=(const LiveGallery&) = delete;

  // The page, the thumbnails' folder, the empty catalogue and the first data
  // script; then the data are kept up to date until End.
  void Start();

  // What search `job` of this process tells: the gallery hears it first,
  // then `next` (the run's own listener). Owned by the gallery.
  SearchListener& Listen(unsigned job, SearchListener& next);

  // Once every find's files are written: the data script with the run's
  // final counts, ended.
  void End(const SearchStats& stats, double seconds);

  // The finds so far as the data script lists them (FindPageJson), in the
  // order added.
  std::vector<std::string> Lines() const;

  // What the saver of the run's finds tells of its commits.
  SaveGroup& saves() { return saves_; }

 private:
  class Job;
  // The saves of its finds: the catalogue's lines of a commit synced once
  // after all of them are added.
  class Saves final : public SaveGroup {
   public:
    explicit Saves(LiveGallery& gallery) : gallery_(gallery) {}
    void AfterCommit() override { gallery_.SyncCatalogue(); }

   private:
    LiveGallery& gallery_;
  };
  void Add(const Find& entry);
  void SyncCatalogue();
  void Counted(unsigned job, const SearchStats& stats);
  void Warn(const std::string& line) const;
  // The data script as of now (mutex_ held), and its writing (not).
  std::string DataText(bool ended, const std::string& summary);
  void Publish(const std::string& text);
  void KeepWriting();

  LiveGalleryOptions options_;
  std::filesystem::path script_path_;
  std::chrono::steady_clock::time_point started_;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<std::unique_ptr<ListenerChain>> chains_;

  std::mutex catalogue_mutex_;  // held while the catalogue is written or synced
  CatalogueAppender catalogue_;
  bool sync_failing_ = false;
  Saves saves_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> lines_;
  std::vector<SearchStats> counts_;  // each search's, as of its latest find
  std::uint64_t added_ = 0;          // finds added so far
  std::uint64_t written_ = 0;        // ... when the data were written last
  std::chrono::steady_clock::time_point last_write_;
  bool stopping_ = false;
  bool write_failing_ = false;  // the data's writer's own
  std::thread writer_;
};

}  // namespace ifs
