#include "output/queued_image_saver.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace ifs {

QueuedImageSaver::QueuedImageSaver(unsigned writers, std::size_t capacity, SaveGroup* group)
    : capacity_(std::max<std::size_t>(1, capacity)), group_(group), queues_(std::max(1u, writers)) {
  // Named, so that top -H (and a test that watches the commits) can tell them.
  for (std::size_t w = 0; w < queues_.size(); ++w) {
    threads_.emplace_back([this, w] {
      ::pthread_setname_np(::pthread_self(), "ifs-write");
      Write(w);
    });
  }
  committer_ = std::thread([this] {
    ::pthread_setname_np(::pthread_self(), "ifs-commit");
    Commit();
  });
}

QueuedImageSaver::~QueuedImageSaver() {
  Finish();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  for (Queue& q : queues_) q.filled.notify_one();
  for (std::thread& t : threads_) t.join();
  staged_.notify_one();
  committer_.join();
}

std::int16_t QueuedImageSaver::Save(ImageSave save) {
  std::unique_lock<std::mutex> hold(mutex_);
  room_.wait(hold, [this] { return in_flight_ < capacity_; });
  ++in_flight_;
  Queue& queue = queues_[save.key % queues_.size()];
  queue.saves.push_back(std::move(save));
  hold.unlock();
  queue.filled.notify_one();
  return 1;
}

void QueuedImageSaver::Finish() {
  std::unique_lock<std::mutex> hold(mutex_);
  empty_.wait(hold, [this] { return in_flight_ == 0; });
}

void QueuedImageSaver::Write(std::size_t writer) {
  Queue& queue = queues_[writer];
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    queue.filled.wait(hold, [&] { return stopping_ || !queue.saves.empty(); });
    if (queue.saves.empty()) return;  // stopping, and nothing left
    StagedSave staged;
    {
      ImageSave save = std::move(queue.saves.front());
      queue.saves.pop_front();
      hold.unlock();
      staged = StageImageSave(save);
    }  // the screen's copy is freed here
    hold.lock();
    // Handed over in the order staged: a key's saves stay in order.
    to_commit_.push_back(std::move(staged));
    staged_.notify_one();
  }
}

void QueuedImageSaver::Commit() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    // Whatever was staged while the last commit went on is the next one.
    staged_.wait(hold, [this] { return stopping_ || !to_commit_.empty(); });
    if (to_commit_.empty()) return;  // stopping, and nothing left
    const std::size_t n = std::min(to_commit_.size(), kMostInACommit);
    std::vector<StagedSave> batch;
    batch.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      batch.push_back(std::move(to_commit_.front()));
      to_commit_.pop_front();
    }
    hold.unlock();
    CommitSaves(batch, group_);
    batch.clear();
    hold.lock();
    in_flight_ -= n;
    for (std::size_t k = 0; k < n; ++k) room_.notify_one();
    if (in_flight_ == 0) empty_.notify_all();
  }
}

std::size_t SaverCapacity(unsigned writers) {
  return std::max<std::size_t>(QueuedImageSaver::kDefaultCapacity, 32 * std::size_t(writers));
}

}  // namespace ifs
