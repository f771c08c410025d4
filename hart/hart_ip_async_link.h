// The HART-IP client on an event loop, over TCP or UDP: one session per link (initiate on first use,
// keep-alive on the loop's timers while idle, close), carrying one token-passing frame at a time. Many links
// share one asio::io_context and the one thread that runs it; none has a thread of its own.
#pragma once

#include <memory>

#include "hart/async_link.h"
#include "hart/hart_ip_link.h"

namespace asio {
class io_context;
}

namespace hart {

class HartIpAsyncLink : public AsyncLink {
 public:
  // `options.timeout` bounds each step of the session (connecting, each session message) and is the answer
  // timeout of a request that names none.
  HartIpAsyncLink(asio::io_context& io, HartIpOptions options);
  // Answers what still waits with a link failure and closes the session; the loop finishes the close. A
  // link goes before its loop.
  ~HartIpAsyncLink() override;
  HartIpAsyncLink(const HartIpAsyncLink&) = delete;
  HartIpAsyncLink& operator=(const HartIpAsyncLink&) = delete;

  using AsyncLink::submit;
  void submit(Frame request, std::chrono::milliseconds timeout, Completion done) override;
  void set_min_gap(std::chrono::milliseconds gap) override;
  void allow_new_session(bool allowed) override;
  void close() override;
  void set_burst_handler(BurstHandler handler) override;
  void set_notice(Notice notice) override;
  std::string describe() const override;
  std::string endpoint() const override;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;  // shared with the loop's handlers, which may outlive the link
};

}  // namespace hart
