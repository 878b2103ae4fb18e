#pragma once
// A frame sink on a thread of its own, so that the encoder works on one
// frame while the next is drawn. At most two frames wait for it (the
// memory of a film is one frame's cells and a few pictures).

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "film/frame_sink.h"

namespace ifs::film {

class SinkThread {
 public:
  explicit SinkThread(std::unique_ptr<FrameSink> sink);
  // Stops the thread; what was not finished is discarded with the sink.
  ~SinkThread();
  SinkThread(const SinkThread&) = delete;
  SinkThread& operator=(const SinkThread&) = delete;

  // Queues a frame, waiting while two are queued; false once the sink has
  // failed (see error()).
  bool Put(RgbFrame frame);
  // Waits for the queued frames, then finishes the sink: whether the whole
  // film was written. A cancel drops what is queued.
  bool Finish(const std::atomic<bool>* cancel);
  std::string error() const;

 private:
  static constexpr std::size_t kQueued = 2;
  void Run();

  std::unique_ptr<FrameSink> sink_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<RgbFrame> queue_;
  bool closing_ = false;
  bool failed_ = false;
  bool busy_ = false;
  std::thread thread_;
};

}  // namespace ifs::film
