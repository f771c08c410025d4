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
  LinkFailure failure;  // as the exchange names it, for a host that tells silence from a failed link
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
  EXPECT_EQ(ex.failure, GetParam().failure);
}

const Failure kFailures[] = {
    {"silence",
     {LinkResult::silent()},
     4,
     "no answer from 10.0.0.7:5094 to command 0 after 4 tries",
     LinkFailure::kSilent},
    {"silence with a detail",
     {LinkResult::silent("it answered too late")},
     4,
     "no answer from 10.0.0.7:5094 to command 0 after 4 tries (it answered too late)",
     LinkFailure::kSilent},
    {"no connection",
     {LinkResult::failed("cannot connect to 10.0.0.7:5094: connection refused")},
     1,
     "cannot connect to 10.0.0.7:5094: connection refused",
     LinkFailure::kLink},
    {"silence, then the session lost",
     {LinkResult::silent(), LinkResult::failed("the HART-IP session with 10.0.0.7:5094 was closed by the device")},
     2,
     "the HART-IP session with 10.0.0.7:5094 was closed by the device",
     LinkFailure::kLink},
    {"damaged replies",
     {LinkResult::damaged("check byte 0x12, computed 0x34")},
     4,
     "command 0 from 10.0.0.7:5094: damaged reply: check byte 0x12, computed 0x34",
     LinkFailure::kDamaged},
};

INSTANTIATE_TEST_SUITE_P(Links, ChannelFailure, ::testing::ValuesIn(kFailures));

// The watcher hears every exchange that reached the line, failed ones and the identification a command
// needs first among them, and none that never went out.
TEST(ChannelWatcher, IsToldOfEachExchangeOnTheLine) {
  testing::HandMadeDefinitions defs;
  Codec codec{defs};
  ScriptedLink link;
  link.results = {LinkResult::failed("cannot connect to 10.0.0.7:5094: connection refused")};
  HartChannel channel(codec, link);
  std::vector<std::pair<int, LinkFailure>> told;
  channel.watch([&](int command, const Exchange& ex) { told.emplace_back(command, ex.failure); });
  ValueStore values;
  channel.exchange(0, values);
  channel.exchange(999, values);  // identifies the device first; the description has no command 999
  const std::vector<std::pair<int, LinkFailure>> heard{{0, LinkFailure::kLink}, {0, LinkFailure::kLink}};
  EXPECT_EQ(told, heard);
  channel.watch({});
  channel.exchange(0, values);
  EXPECT_EQ(told, heard);
}

}  // namespace
}  // namespace hart
