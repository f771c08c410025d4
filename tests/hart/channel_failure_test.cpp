// What the channel says when an exchange brings nothing usable: one sentence naming the endpoint and the
// command, and no further tries once the link itself has failed.
#include <gtest/gtest.h>

#include <deque>

#include "hart/hart_channel.h"
#include "hart/testing/hand_made_definitions.h"

namespace hart {
namespace {

// A link that answers from a script, one result per request, and counts the requests.
class ScriptedLink : public Link {
 public:
  std::deque<LinkResult> results;
  int requests = 0;
  LinkResult transact(const Frame&) override {
    ++requests;
    LinkResult next = results.front();
    if (results.size() > 1) results.pop_front();
    return next;
  }
  std::string describe() const override { return "hart-ip://10.0.0.7:5094"; }
  std::string endpoint() const override { return "10.0.0.7:5094"; }
};

struct Failure {
  const char* what;
  std::vector<LinkResult> results;
  int requests;
  const char* error;
};

class ChannelFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ChannelFailure, IsOneSentenceNamingTheEndpoint) {
  testing::HandMadeDefinitions defs;
  Codec codec{defs};
  ScriptedLink link;
  link.results.assign(GetParam().results.begin(), GetParam().results.end());
  HartChannel channel(codec, link);
  ValueStore values;
  Exchange ex = channel.exchange(0, values);
  EXPECT_FALSE(ex.outcome.answered);
  EXPECT_EQ(link.requests, GetParam().requests);
  EXPECT_EQ(ex.error, GetParam().error);
}

const Failure kFailures[] = {
    {"silence", {LinkResult::silent()}, 4, "no answer from 10.0.0.7:5094 to command 0 after 4 tries"},
    {"silence with a detail",
     {LinkResult::silent("it answered too late")},
     4,
     "no answer from 10.0.0.7:5094 to command 0 after 4 tries (it answered too late)"},
    {"no connection",
     {LinkResult::failed("cannot connect to 10.0.0.7:5094: connection refused")},
     1,
     "cannot connect to 10.0.0.7:5094: connection refused"},
    {"silence, then the session lost",
     {LinkResult::silent(), LinkResult::failed("the HART-IP session with 10.0.0.7:5094 was closed by the device")},
     2,
     "the HART-IP session with 10.0.0.7:5094 was closed by the device"},
    {"damaged replies",
     {LinkResult::damaged("check byte 0x12, computed 0x34")},
     4,
     "command 0 from 10.0.0.7:5094: damaged reply: check byte 0x12, computed 0x34"},
};

INSTANTIATE_TEST_SUITE_P(Links, ChannelFailure, ::testing::ValuesIn(kFailures));

}  // namespace
}  // namespace hart
