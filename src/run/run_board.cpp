#include "run/run_board.h"

#include <cmath>

namespace ifs {

RunBoard::Totals RunBoard::Sum() const {
  Totals t;
  for (const auto& c : counters_) {
    t.candidates += c->candidates.load(std::memory_order_relaxed);
    t.accepted += c->accepted.load(std::memory_order_relaxed);
    t.iterations += c->iterations.load(std::memory_order_relaxed);
  }
  return t;
}

void RunBoard::SetLastFind(const std::string& code) {
  std::lock_guard lock(mutex_);
  last_find_ = code;
}

std::string RunBoard::LastFind() const {
  std::lock_guard lock(mutex_);
  return last_find_;
}

void RunBoard::OfferBest(const std::string& code, double worth) {
  if (!std::isfinite(worth)) return;  // its form was not measured
  std::lock_guard lock(mutex_);
  if (best_.code.empty() || worth > best_.worth) best_ = {code, worth};
}

RunBoard::Best RunBoard::BestFind() const {
  std::lock_guard lock(mutex_);
  return best_;
}

KeyPress CounterPublisher::Pump() {
  out_.candidates.store(ctx_.stats.candidates, std::memory_order_relaxed);
  out_.accepted.store(ctx_.stats.accepted, std::memory_order_relaxed);
  out_.iterations.store(IterationsSoFar(ctx_), std::memory_order_relaxed);
  return {};
}

}  // namespace ifs
