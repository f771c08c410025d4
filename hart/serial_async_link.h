// A HART modem on a serial line, on an event loop beside the HART-IP links: the framing, line settings and
// answer timeout of SerialLink, one request at a time, burst frames between requests handed on. The line
// opens with the first request, and again with the next request after it failed.
#pragma once

#include <memory>

#include "hart/async_link.h"
#include "hart/serial_link.h"

namespace asio {
class io_context;
}

namespace hart {

class SerialAsyncLink : public AsyncLink {
 public:
  SerialAsyncLink(asio::io_context& io, SerialOptions options);
  // Answers what still waits with a link failure and closes the line. A link goes before its loop.
  ~SerialAsyncLink() override;
  SerialAsyncLink(const SerialAsyncLink&) = delete;
  SerialAsyncLink& operator=(const SerialAsyncLink&) = delete;

  using AsyncLink::submit;
  void submit(Frame request, std::chrono::milliseconds timeout, Completion done) override;
  void set_min_gap(std::chrono::milliseconds gap) override;
  void allow_new_session(bool) override {}  // a line has no sessions
  void close() override;
  void set_burst_handler(BurstHandler handler) override;
  void set_notice(Notice) override {}  // nor sessions to renew
  std::string describe() const override { return "serial:" + path_; }
  std::string endpoint() const override { return path_; }

  struct Impl;

 private:
  std::string path_;
  std::shared_ptr<Impl> impl_;  // shared with the loop's handlers, which may outlive the link
};

}  // namespace hart
