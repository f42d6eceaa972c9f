/*
 * post may be called from any thread and schedules at most one idle drain; drain swaps out the
 * whole deque and runs it on the main loop.
 */
#include "platform/linux/gtk/main_queue.h"

#include <glib.h>

namespace ludora::platform::gtk {

MainQueue& MainQueue::instance() {
  static MainQueue queue;
  return queue;
}

void MainQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
  if (!wakeup_scheduled_) {
    wakeup_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }
}

int MainQueue::drain(void* data) {
  auto* self = static_cast<MainQueue*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self->mutex_);
    batch.swap(self->pending_);
    // Cleared under the lock, so a post made while this batch runs schedules a new drain.
    self->wakeup_scheduled_ = false;
  }
  for (auto& fn : batch) fn();
  return G_SOURCE_REMOVE;
}

}  // namespace ludora::platform::gtk
