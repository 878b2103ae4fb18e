#include "gallery/remake_images.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "drawing/captions.h"
#include "gallery/for_each_on_threads.h"
#include "gallery/gallery_names.h"
#include "gallery/own_pictures.h"
#include "output/image_names.h"
#include "output/pcx_file.h"
#include "output/png_check.h"
#include "output/png_file.h"
#include "output/screen_read.h"
#include "output/thumbnail.h"
#include "platform/font_8x14.h"
#include "search/find_texts.h"
#include "search/replay.h"

namespace ifs {
namespace {

// One code's images, from its last find: those to make.
struct Job {
  const Find* entry = nullptr;
  bool png = false;          // the PNG is missing (or does not decode)
  bool thumb = false;        // the thumbnail is missing (or does not decode)
  bool pcx = false;          // its PCX file is its own
  bool kept = false;         // of a kept set: held to it more closely
  bool own_pcx = false;      // ... the PCX file of its name is its
  bool pcx_written = false;  // ... that file was written for it last
  bool write_pcx = false;    // its PCX file is to be made
};

// Whether the screen shows the result caption of `code` in its band: the
// caption that ends every find's screen (the orbit may have reached the
// text row, but left of the band).
bool CaptionIs(const Screen& screen, std::string_view code) {
  Screen caption;
  caption.SetMode800x600();
  DrawResultCaption(caption, code);
  constexpr int kBandStart = (Screen::kWidth - 1) / 2 - 175;  // the title's column, where the wipe begins
  for (int y = 0; y < platform::kGlyphHeight; ++y) {
    if (!std::equal(caption.Row(y) + kBandStart, caption.Row(y) + Screen::kWidth, screen.Row(y) + kBandStart)) {
      return false;
    }
  }
  return true;
}

// Whether the PNG's texts are those of `find`.
bool TextsName(const std::filesystem::path& png, const Find& find) {
  PngTexts texts;
  std::string why;
  if (!ReadPngTexts(png, texts, why)) return false;
  for (const auto& text : FindPngTexts(find)) {
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) return false;
  }
  return true;
}

class Remaker {
 public:
  explicit Remaker(const RemakeOptions& options) : o_(options) {}

  void Plan(const std::vector<GallerySourceInput>& sources) {
    // The last find of each code, and the finds of each 8-letter file name.
    std::map<std::string, std::pair<std::size_t, const Find*>> last;
    std::map<std::string, std::vector<std::pair<std::size_t, const Find*>>> by_file;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      const GallerySourceInput& in = sources[s];
      for (std::size_t k = 0; k < in.entries.size(); ++k) {
        const Find& e = in.entries[k];
        if (!in.owns_pcx.empty()) {
          Job job;
          job.entry = &e;
          job.kept = true;
          job.own_pcx = in.owns_pcx[k];
          job.pcx_written = k < in.pcx_written.size() && in.pcx_written[k];
          direct_.push_back(job);
          continue;
        }
        last[e.code] = {s, &e};
        by_file[ImageFileName(e.code)].push_back({s, &e});
      }
    }
    for (const auto& [code, found] : last) {
      Job job;
      job.entry = found.second;
      // The PCX file holds the last find of its name, and only that find's
      // source can tell which one that was.
      const auto& sharing = by_file[ImageFileName(code)];
      const bool one_source =
          std::all_of(sharing.begin(), sharing.end(), [&](const auto& other) { return other.first == found.first; });
      job.pcx = one_source && sharing.back().second == found.second && job.entry->file == ImageFileName(code);
      direct_.push_back(job);
    }
  }

  RemakeCounts Run() {
    ForEachOnThreads(direct_.size(), o_.threads, [this](std::size_t k) { Direct(direct_[k]); });
    // The finds to play again, stream by stream in the order found; the
    // streams with the longest way to go first.
    std::map<std::tuple<std::uint64_t, unsigned, double, double>, std::vector<Job>> streams;
    for (const Job& job : replays_) {
      const Thresholds bounds = PickedBounds(job.entry->picks);
      streams[{job.entry->seed, job.entry->stream, bounds.dim_min, bounds.lyap_max}].push_back(job);
    }
    std::vector<std::vector<Job>> groups;
    for (auto& [key, jobs] : streams) {
      std::sort(jobs.begin(), jobs.end(),
                [](const Job& a, const Job& b) { return a.entry->candidate < b.entry->candidate; });
      groups.push_back(std::move(jobs));
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.back().entry->candidate > b.back().entry->candidate; });
    ForEachOnThreads(groups.size(), o_.threads, [&](std::size_t k) { Replay(groups[k]); });
    return counts_;
  }

 private:
  bool Stopped() const { return o_.stop != nullptr && o_.stop->load(std::memory_order_relaxed); }

  void Warn(const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (o_.warn) o_.warn("ifs-search: gallery: " + line);
  }

  void Failed(const Job& job, const std::string& why) {
    Warn("could not make the images of " + job.entry->code + ": " + why);
    std::lock_guard<std::mutex> hold(mutex_);
    ++counts_.failed;
  }

  void Count(std::size_t RemakeCounts::*field) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++(counts_.*field);
  }

  // The find's thumbnail: drawn, or else made from its screen (none: the
  // drawing must do).
  bool WriteThumb(const Find& find, const Screen* screen, std::string& why) {
    const std::filesystem::path path = o_.folder / ThumbPath(find.code);
    std::vector<std::uint8_t> pixels;
    if (o_.thumbnails && o_.thumbnails(find.code, pixels)) return WriteThumbnail(pixels, path, why);
    if (screen == nullptr) {
      why = "its orbit escapes before it has points to draw";
      return false;
    }
    return WriteThumbnail(*screen, path, why);
  }

  // Writes what the job misses from `screen`, the find's own.
  void Write(const Job& job, const Screen& screen, std::size_t RemakeCounts::*png_made) {
    const Find& find = *job.entry;
    std::string why;
    if (job.png) {
      if (!WriteScreenPng(screen, o_.folder / PngFileName(find.code), FindPngTexts(find), why)) {
        Failed(job, "could not save " + (o_.folder / PngFileName(find.code)).string() + ": " + why);
        return;
      }
      Count(png_made);
    }
    if (job.thumb) {
      if (!WriteThumb(find, &screen, why)) {
        Failed(job, "could not save " + (o_.folder / ThumbPath(find.code)).string() + ": " + why);
        return;
      }
      Count(&RemakeCounts::thumbs);
    }
    if (job.write_pcx) {
      const std::filesystem::path pcx = o_.folder / ImageFileName(find.code);
      if (SavePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY(), pcx, &why) != 1) {
        Failed(job, "could not save " + pcx.string() + ": " + why);
        return;
      }
      Count(&RemakeCounts::pcx);
    }
  }

  // Whether the PNG at the find's name is another's (gallery/own_pictures.h):
  // then it is left in place and said so, the find goes without its PNG,
  // and only a missing thumbnail is made, by playing its search again.
  bool Foreign(Job& job, const std::filesystem::path& png) {
    std::string what;
    if (!ForeignPng(png, job.entry->code, what)) return false;
    Warn(png.string() + " is " + what + ": it is not the gallery's, and is left in place (the find goes without its "
         "PNG)");
    Count(&RemakeCounts::foreign);
    const std::filesystem::path thumb = o_.folder / ThumbPath(job.entry->code);
    std::error_code ec;
    std::string why;
    job.png = false;
    job.thumb = !std::filesystem::exists(thumb, ec) || !PngDecodes(thumb, kThumbWidth, kThumbHeight, why);
    job.write_pcx = false;
    if (job.thumb) {
      std::lock_guard<std::mutex> hold(mutex_);
      replays_.push_back(job);
    }
    return true;
  }

  // A find of a kept set: its PNG when that is its own (its texts name
  // it), the rest from it; without a PNG, its PCX file where that was
  // written for it last and shows its code; else its search played again
  // for all of them.
  void Kept(Job job) {
    const Find& find = *job.entry;
    const std::filesystem::path png = o_.folder / PngFileName(find.code);
    const std::filesystem::path thumb = o_.folder / ThumbPath(find.code);
    const std::filesystem::path pcx = o_.folder / ImageFileName(find.code);
    std::error_code ec;
    std::string why;
    bool png_missing = !std::filesystem::exists(png, ec);
    bool png_other = false;
    if (!png_missing && Foreign(job, png)) return;
    if (!png_missing && !PngLooksWhole(png, Screen::kWidth, Screen::kHeight, why)) {
      Warn(png.string() + " does not decode (" + why + "): it is made again");
      Count(&RemakeCounts::undecodable);
      png_missing = true;
    } else if (!png_missing && !TextsName(png, find)) {
      Warn(png.string() + " is the picture of another find of its code: it is made again");
      png_other = true;
    }
    job.thumb = !std::filesystem::exists(thumb, ec);
    if (!job.thumb && !PngDecodes(thumb, kThumbWidth, kThumbHeight, why)) {
      Warn(thumb.string() + " does not decode (" + why + "): it is made again");
      Count(&RemakeCounts::undecodable);
      job.thumb = true;
    }
    Screen screen;
    if (!png_missing && !png_other) {
      if (ReadScreenPng(png, screen, why)) {
        Screen own;
        job.write_pcx = job.own_pcx && (!ReadScreenPcx(pcx, own, why) || own.Pixels() != screen.Pixels() ||
                                        own.Registers() != screen.Registers());
        Write(job, screen, &RemakeCounts::png_from_pcx);
        return;
      }
      Warn(png.string() + " cannot be used (" + why + "): it is made again");
      png_missing = true;
    }
    job.png = true;
    if (png_missing && job.pcx_written && ReadScreenPcx(pcx, screen, why) && CaptionIs(screen, find.code)) {
      Write(job, screen, &RemakeCounts::png_from_pcx);
      return;
    }
    job.thumb = true;
    job.write_pcx = job.own_pcx;
    std::lock_guard<std::mutex> hold(mutex_);
    replays_.push_back(job);
  }

  // Which of the job's images are missing, or are there but do not
  // decode (the PNG looked at cheaply, the small thumbnail decoded).
  void Examine(Job& job) {
    const Find& find = *job.entry;
    const std::filesystem::path png = o_.folder / PngFileName(find.code);
    const std::filesystem::path thumb = o_.folder / ThumbPath(find.code);
    std::error_code ec;
    std::string why;
    job.png = !std::filesystem::exists(png, ec);
    if (!job.png && Foreign(job, png)) return;
    if (!job.png && !PngLooksWhole(png, Screen::kWidth, Screen::kHeight, why)) {
      Warn(png.string() + " does not decode (" + why + "): it is made again");
      Count(&RemakeCounts::undecodable);
      job.png = true;
    }
    job.thumb = !std::filesystem::exists(thumb, ec);
    if (!job.thumb && !PngDecodes(thumb, kThumbWidth, kThumbHeight, why)) {
      Warn(thumb.string() + " does not decode (" + why + "): it is made again");
      Count(&RemakeCounts::undecodable);
      job.thumb = true;
    }
  }

  void Direct(Job job) {
    if (Stopped()) return;
    if (job.kept) {
      Kept(job);
      return;
    }
    Examine(job);
    if (!job.png && !job.thumb) return;
    const Find& find = *job.entry;
    Screen screen;
    std::string why;
    if (!job.png) {
      // Only the thumbnail is missing: drawn, or made from the PNG, whatever made it.
      IndexedImage image;
      const std::filesystem::path thumb = o_.folder / ThumbPath(find.code);
      if (o_.thumbnails) {
        if (WriteThumb(find, nullptr, why)) {
          Count(&RemakeCounts::thumbs);
        } else {
          Failed(job, "could not save " + thumb.string() + ": " + why);
        }
        return;
      }
      if (ReadIndexedPng(o_.folder / PngFileName(find.code), image, why)) {
        if (WriteThumbnail(image, thumb, why)) {
          Count(&RemakeCounts::thumbs);
        } else {
          Failed(job, "could not save " + thumb.string() + ": " + why);
        }
        return;
      }
      Warn((o_.folder / PngFileName(find.code)).string() + " cannot be used (" + why + "): it is made again");
      job.png = true;
    }
    if (job.pcx && ReadScreenPcx(o_.folder / find.file, screen, why)) {
      Write(job, screen, &RemakeCounts::png_from_pcx);
      return;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    replays_.push_back(job);
  }

  void Replay(const std::vector<Job>& jobs) {
    const Find& first = *jobs.front().entry;
    StreamReplay replay(first.seed, first.stream, PickedBounds(jobs.front().entry->picks));
    for (const Job& job : jobs) {
      const Find& find = *job.entry;
      const std::string which = "candidate " + std::to_string(find.candidate) + " of stream " +
                                std::to_string(find.stream) + " of seed " + std::to_string(find.seed);
      if (!replay.PlayTo(find.candidate, o_.stop)) {
        if (!Stopped()) Failed(job, "its search cannot be played again to " + which);
        if (Stopped()) return;
        continue;
      }
      if (replay.state().code != find.code) {
        Failed(job, which + " is " + replay.state().code + ", not this code");
        continue;
      }
      Screen screen;
      const Inspection r = replay.DrawCurrent(screen);
      if (r.verdict != Inspection::Verdict::kAccepted || r.lyapunov != find.lyapunov || r.dimension != find.dimension) {
        Failed(job, "played again, " + which + " is not the find the catalogue tells (" + VerdictName(r.verdict) + ")");
        continue;
      }
      Write(job, screen, &RemakeCounts::png_replayed);
    }
  }

  const RemakeOptions& o_;
  std::vector<Job> direct_;
  std::vector<Job> replays_;
  std::mutex mutex_;
  RemakeCounts counts_;
};

}  // namespace

RemakeCounts RemakeImages(const std::vector<GallerySourceInput>& sources, const RemakeOptions& options) {
  Remaker remaker(options);
  remaker.Plan(sources);
  return remaker.Run();
}

}  // namespace ifs
