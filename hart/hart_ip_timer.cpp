/*
 * Runs one steady timer on an io_context served by a thread of its own. at() and cancel() only
 * post to that thread, so the timer is touched there alone and needs no lock.
 */
#include "hart/hart_ip_timer.h"

#include <asio.hpp>
#include <thread>

namespace hart {

struct BackgroundTimer::Impl {
  explicit Impl(std::function<void()> d) : due(std::move(d)) {}
  std::function<void()> due;
  asio::io_context io;
  // Without this guard run() would return as soon as no wait is pending, and later posts would go
  // unserved.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  asio::steady_timer timer{io};
  std::thread thread;
};

BackgroundTimer::BackgroundTimer(std::function<void()> due) : impl_(std::make_unique<Impl>(std::move(due))) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

BackgroundTimer::~BackgroundTimer() {
  impl_->work.reset();
  impl_->io.stop();
  // Joining waits for a running `due`, so `due` itself must not destroy the timer.
  impl_->thread.join();
}

void BackgroundTimer::at(std::chrono::steady_clock::time_point when) {
  asio::post(impl_->io, [impl = impl_.get(), when] {
    impl->timer.expires_at(when);  // a wait set before ends as cancelled
    impl->timer.async_wait([impl](const asio::error_code& ec) {
      if (!ec) impl->due();
    });
  });
}

void BackgroundTimer::cancel() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->timer.cancel(); });
}

}  // namespace hart
