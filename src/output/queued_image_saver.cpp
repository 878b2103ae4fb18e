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
  for (Queue& q : queues_) q.filled.notify_one();
  for (std::thread& t : threads_) t.join();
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
    {
      ImageSave save = std::move(queue.saves.front());
      queue.saves.pop_front();
      hold.unlock();
      WriteImageSave(save);
    }  // the screen's copy is freed before its room is given back
    hold.lock();
    --in_flight_;
    room_.notify_one();
    if (in_flight_ == 0) empty_.notify_all();
  }
}

}  // namespace ifs
