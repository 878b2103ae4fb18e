#include "output/queued_image_saver.h"

#include <algorithm>
#include <utility>

namespace ifs {

QueuedImageSaver::QueuedImageSaver(unsigned writers, std::size_t capacity)
    : capacity_(std::max<std::size_t>(1, capacity)), queues_(std::max(1u, writers)) {
  for (std::size_t w = 0; w < queues_.size(); ++w) threads_.emplace_back([this, w] { Write(w); });
}

QueuedImageSaver::~QueuedImageSaver() {
  Finish();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::int16_t QueuedImageSaver::Save(ImageSave save) {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return in_flight_ < capacity_; });
  ++in_flight_;
  queues_[save.key % queues_.size()].push_back(std::move(save));
  hold.unlock();
  changed_.notify_all();
  return 1;
}

void QueuedImageSaver::Finish() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return in_flight_ == 0; });
}

void QueuedImageSaver::Write(std::size_t writer) {
  std::deque<ImageSave>& queue = queues_[writer];
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    changed_.wait(hold, [&] { return stopping_ || !queue.empty(); });
    if (queue.empty()) return;  // stopping, and nothing left
    {
      ImageSave save = std::move(queue.front());
      queue.pop_front();
      hold.unlock();
      WriteImageSave(save);
    }  // the screen's copy is freed before its room is given back
    hold.lock();
    --in_flight_;
    changed_.notify_all();
  }
}

}  // namespace ifs
