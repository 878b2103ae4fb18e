#pragma once
// The gallery of a search that is running (--gallery): in the output folder
// the page, written when the run starts, listing every source of the
// folder; the catalogue of this process (gallery/run_catalogue.h: its own,
// held while it runs, beside those of other runs made in the folder), with
// a line for every find once its files are written (on the thread that
// committed them); the pictures (PNG copy, thumbnail,
// and with --pcx the PCX file) of the finds of its kept set only
// (gallery/kept_set.h), which its searches write (SearchOptions::files)
// for the finds the gallery keeps when they are found, and which it
// removes again for those that fall out; and the page's data
// (gallery/data_script.h): the index, rewritten at most every few seconds
// while finds come (and now and then without, so that the page sees the
// run is alive), and once at the end with the run's final counts, marked
// ended, and the chunks of rows, each written once. A file that cannot be
// written is warned about and the search goes on.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gallery/catalogue_file.h"
#include "gallery/data_script.h"
#include "gallery/find_histograms.h"
#include "gallery/gallery_names.h"
#include "gallery/kept_set.h"
#include "gallery/run_catalogue.h"
#include "output/image_saver.h"
#include "search/find_lines.h"
#include "search/listener_chain.h"
#include "search/picks.h"
#include "search/search_context.h"

namespace ifs {

struct LiveGalleryOptions {
  std::filesystem::path folder;
  Shard source;    // this process's part of the run
  GalleryRun run;  // what the page says of the run (seed, jobs, streams, command, ...)
  Picks picks;     // the run's picks, carried by every catalogue line
  // The finds that keep their pictures; none: every one.
  std::optional<KeepRule> keep;
  std::function<void(const std::string&)> warn;  // one line, for stderr
  ThumbnailDrawer thumbnails;                    // draws the kept finds' thumbnails; none: from their screens
  std::chrono::milliseconds interval{2000};      // the least time between two writes of the data
  std::chrono::milliseconds heartbeat{10000};    // the most, while the run goes
};

class LiveGallery {
 public:
  explicit LiveGallery(LiveGalleryOptions options);
  // Stops writing; the data say ended only after End.
  ~LiveGallery();
  LiveGallery(const LiveGallery&) = delete;
  LiveGallery& operator=(const LiveGallery&) = delete;

  // The catalogue claimed, the page, the thumbnails' folder and the first
  // index; then the data are kept up to date until End. False, with the
  // reason and nothing written, when a live process writes the catalogue
  // this run would take.
  bool Start(std::string& why);

  // The source this process is, once started.
  const GallerySource& source() const { return source_; }

  // What search `job` of this process tells: the gallery hears it first,
  // then `next` (the run's own listener). Owned by the gallery.
  SearchListener& Listen(unsigned job, SearchListener& next);

  // What the saver of the run's finds tells of its commits: the pictures
  // of finds that fell out are removed before a commit, a picture whose
  // find fell out since it was staged is not put in place, and the
  // catalogue's lines of a commit are synced once after all of them.
  SaveGroup& saves() { return saves_; }

  // How many finds keep their pictures now.
  std::size_t KeptCount() const;

  // Once every find's files are written: the pictures of the finds that
  // fell out last removed, the index with the run's final counts, ended.
  // `ended_by`: "count", "signal" or "key", which the page tells (a run
  // that stopped short of its --count says so).
  void End(const SearchStats& stats, double seconds, const std::string& ended_by = "");

 private:
  class Job;
  class Saves final : public SaveGroup {
   public:
    explicit Saves(LiveGallery& gallery) : gallery_(gallery) {}
    void BeforeCommit() override { gallery_.RemoveFreed(); }
    bool StillWanted(unsigned key, std::uint64_t tag, SavedFile file) override {
      return gallery_.StillWanted(FindId{key, tag}, file);
    }
    void AfterCommit() override { gallery_.SyncCatalogue(); }

   private:
    LiveGallery& gallery_;
  };

  void Choose(Find& find);
  void Add(const Find& entry);
  void RemoveFreed();
  bool StillWanted(FindId id, SavedFile file);
  void SyncCatalogue();
  void Counted(unsigned job, const SearchStats& stats);
  void Warn(const std::string& line) const;
  // The index as of now (mutex_ held); its writing and that of a chunk (not).
  std::string IndexText(bool ended, const std::string& summary);
  bool Publish(const std::filesystem::path& path, const std::string& text, bool& failing);
  // The index taken by IndexText written (mutex_ not held): the pictures
  // it no longer names may go.
  void PublishIndex(const std::string& text);
  // The chunks the rows fill, written (mutex_ held on entry and on return).
  void WriteChunks(std::unique_lock<std::mutex>& hold);
  void KeepWriting();

  LiveGalleryOptions options_;
  GallerySource source_;
  std::filesystem::path index_path_;
  std::chrono::steady_clock::time_point started_;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<std::unique_ptr<ListenerChain>> chains_;
  Saves saves_;

  std::mutex catalogue_mutex_;  // held while the catalogue is written or synced
  CatalogueAppender catalogue_;
  bool sync_failing_ = false;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  KeptSet kept_;
  // The names of the pictures of finds that fell out, to be removed unless
  // taken again first, in three steps: freed since the index was last
  // taken; freed before that index, which is being written; and freed
  // before an index now on the disk, which names none of them: only those
  // go, so that no index names a picture that is gone.
  struct Freed {
    std::vector<std::string> codes, pcx;
    void Take(Freed& other) {
      codes.insert(codes.end(), other.codes.begin(), other.codes.end());
      pcx.insert(pcx.end(), other.pcx.begin(), other.pcx.end());
      other.codes.clear();
      other.pcx.clear();
    }
  };
  Freed freed_, unpublished_, removable_;
  FindHistograms histograms_;
  PageIndex index_;                  // the rows not yet in a chunk, the chunks written
  std::uint64_t rows_ = 0;           // rows so far
  std::vector<SearchStats> counts_;  // each search's, as of its latest find
  std::uint64_t added_ = 0;          // finds added so far
  std::uint64_t written_ = 0;        // ... when the index was written last
  std::chrono::steady_clock::time_point last_write_;
  bool stopping_ = false;
  bool index_failing_ = false;  // the data's writer's own
  bool chunk_failing_ = false;
  std::thread writer_;
};

}  // namespace ifs
