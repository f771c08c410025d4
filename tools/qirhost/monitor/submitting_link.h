// A blocking link over the monitor's asynchronous one, for the engine's jobs that talk to a device through a
// session (the configuration upload): each request is submitted to the link the polls use, so that the line
// still carries one request at a time, and waited for. Never call it on the loop's thread: the loop answers.
#pragma once

#include "hart/async_link.h"
#include "hart/link.h"

namespace qirhost::monitor {

class SubmittingLink final : public hart::Link {
 public:
  explicit SubmittingLink(hart::AsyncLink& link) : link_(link) {}

  hart::LinkResult transact(const hart::Frame& request) override;
  std::string describe() const override { return link_.describe(); }
  std::string endpoint() const override { return link_.endpoint(); }
  // The polls between the upload's requests need the line's session too: it is never held for one job.
  void allow_new_session(bool) override {}

 private:
  hart::AsyncLink& link_;
};

}  // namespace qirhost::monitor
