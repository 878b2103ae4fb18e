#pragma once
// Saves written by writer threads behind a bounded queue, so that a slow
// disk never holds the search back. Each writer encodes its saves and
// writes their files under temporary names; one more thread commits what
// the writers have staged, many saves at a time (one wait for the disk for
// all of them), and reports each. A search that finds faster than the
// disk writes waits in Save once `capacity` saves are taken and not yet
// reported: each holds a copy of the 800 x 600 screen (about 470 KiB) until
// it is written, so the queue holds at most capacity x 470 KiB. The saves
// of one key go to one writer, and are committed and reported in order.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "output/image_saver.h"

namespace ifs {

class QueuedImageSaver final : public ImageSaver {
 public:
  static constexpr std::size_t kDefaultCapacity = 16;
  // The most saves one commit takes.
  static constexpr std::size_t kMostInACommit = 256;

  // `group` (may be null) is told of every commit.
  explicit QueuedImageSaver(unsigned writers, std::size_t capacity = kDefaultCapacity, SaveGroup* group = nullptr);
  // Finishes every save handed over, then stops the threads.
  ~QueuedImageSaver() override;
  QueuedImageSaver(const QueuedImageSaver&) = delete;
  QueuedImageSaver& operator=(const QueuedImageSaver&) = delete;

  std::int16_t Save(ImageSave save) override;  // 1: taken
  void Finish() override;

 private:
  void Write(std::size_t writer);
  void Commit();

  // One queue per writer, each with the signal its writer waits for: a
  // save wakes just the writer it is for, and a save reported just one
  // caller waiting for room (a signal for all would wake every thread each
  // time).
  struct Queue {
    std::deque<ImageSave> saves;
    std::condition_variable filled;
  };

  std::size_t capacity_;
  SaveGroup* group_;
  std::mutex mutex_;
  std::condition_variable room_;    // in_flight_ fell below capacity_
  std::condition_variable empty_;   // in_flight_ reached 0
  std::condition_variable staged_;  // something to commit, or stopping
  std::vector<Queue> queues_;
  std::deque<StagedSave> to_commit_;
  std::size_t in_flight_ = 0;  // taken and not yet reported
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::thread committer_;
};

// Saves a run's saver holds before the search waits: a few commits' worth
// for each writer.
std::size_t SaverCapacity(unsigned writers);

}  // namespace ifs
