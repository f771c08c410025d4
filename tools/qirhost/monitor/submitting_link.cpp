#include "tools/qirhost/monitor/submitting_link.h"

#include <future>
#include <memory>

namespace qirhost::monitor {

namespace {
// Far beyond any line's timeout and pace, behind the polls queued before: only a loop that stopped waits this long.
constexpr std::chrono::seconds kLongestWait{60};
}  // namespace

hart::LinkResult SubmittingLink::transact(const hart::Frame& request) {
  // Shared: should the loop never answer (it ended with the request queued), the completion outlives the call.
  auto answer = std::make_shared<std::promise<hart::LinkResult>>();
  auto result = answer->get_future();
  link_.submit(request, [answer](hart::LinkResult outcome) { answer->set_value(std::move(outcome)); });
  if (result.wait_for(kLongestWait) != std::future_status::ready)
    return hart::LinkResult::failed("no answer from the monitor's link to " + link_.endpoint());
  return result.get();
}

}  // namespace qirhost::monitor
