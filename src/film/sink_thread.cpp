#include "film/sink_thread.h"

#include <chrono>

namespace ifs::film {

SinkThread::SinkThread(std::unique_ptr<FrameSink> sink) : sink_(std::move(sink)) {
  thread_ = std::thread([this] { Run(); });
}

SinkThread::~SinkThread() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SinkThread::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, nothing left
    RgbFrame frame = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    hold.unlock();
    changed_.notify_all();
    const bool ok = sink_->Add(frame);
    hold.lock();
    busy_ = false;
    if (!ok) {
      failed_ = true;
      queue_.clear();
    }
    changed_.notify_all();
  }
}

bool SinkThread::Put(RgbFrame frame) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return failed_ || queue_.size() < kQueued; });
  if (failed_) return false;
  queue_.push_back(std::move(frame));
  hold.unlock();
  changed_.notify_all();
  return true;
}

bool SinkThread::Finish(const std::atomic<bool>* cancel) {
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (cancel != nullptr && cancel->load()) queue_.clear();
    // The queue drains; a cancel on the way is seen within a frame.
    while (!failed_ && (busy_ || !queue_.empty())) {
      changed_.wait_for(hold, std::chrono::milliseconds(50));
      if (cancel != nullptr && cancel->load()) queue_.clear();
    }
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (failed_) return false;
  return sink_->Finish(cancel);
}

std::string SinkThread::error() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return sink_->error();
}

}  // namespace ifs::film
