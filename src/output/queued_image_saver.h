#pragma once
// Saves written by writer threads behind a bounded queue, so that a slow
// disk (a save is encoded, written, synced and renamed) never holds the
// search back. A search that finds faster than the disk writes waits in
// Save once `capacity` saves are waiting or being written: each holds a
// copy of the 800 x 600 screen (about 470 KiB), so the queue holds at most
// capacity x 470 KiB. The saves of one key go to one writer, in order.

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

  explicit QueuedImageSaver(unsigned writers, std::size_t capacity = kDefaultCapacity);
  // Finishes every save handed over, then stops the writers.
  ~QueuedImageSaver() override;
  QueuedImageSaver(const QueuedImageSaver&) = delete;
  QueuedImageSaver& operator=(const QueuedImageSaver&) = delete;

  std::int16_t Save(ImageSave save) override;  // 1: taken
  void Finish() override;

 private:
  void Write(std::size_t writer);

  // One queue per writer, each with the signal its writer waits for: a
  // save wakes just the writer it is for, and a save done just one caller
  // waiting for room (a signal for all would wake every thread each time).
  struct Queue {
    std::deque<ImageSave> saves;
    std::condition_variable filled;
  };

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable room_;   // in_flight_ fell below capacity_
  std::condition_variable empty_;  // in_flight_ reached 0
  std::vector<Queue> queues_;
  std::size_t in_flight_ = 0;      // waiting or being written
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ifs
