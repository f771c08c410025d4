// Host sessions with the component on two threads at once, as the workbench's requests and a method run,
// or a host and the simulated device it talks to, hold them: every object the component creates belongs to
// the session whose call made it, each session computes from its own values, and outside a call nothing is
// created in any session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <latch>
#include <thread>

#include "platform/create.h"
#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/variable_objects.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"

namespace qirtest {
namespace {

std::filesystem::path component_folder() {
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

// How many of the objects the component made for the session's items (variable types, menu item lists,
// command transactions) belong to another session, and how many were looked at.
struct Ownership {
  int foreign = 0;
  int seen = 0;
};

Ownership ownership(qirhart::Session& session) {
  Ownership counted;
  auto look_at = [&](const auto& object) {
    const auto* made = dynamic_cast<const qirhart::HostObject*>(object.get());
    if (!made) return;
    ++counted.seen;
    if (made->context() != session.context()) ++counted.foreign;
  };
  for (const auto& item : session.items()) {
    if (auto* variable = dynamic_cast<qirhart::Variable*>(item.object)) {
      look_at(variable->type());
    } else if (auto* menu = dynamic_cast<qirhart::Menu*>(item.object)) {
      look_at(menu->items());
    } else if (auto* command = dynamic_cast<qirhart::Command*>(item.object)) {
      for (const auto& transaction : command->transactions()->transactions()) look_at(transaction);
    }
  }
  return counted;
}

// What one session does on its thread: every item computed, then the second range read through the
// component again and again under its own dual range setting, which decides whether that range is valid.
// Answers how often the validity the component computed was not the one this session's value gives.
int work(qirhart::Session& session, std::int32_t dual_range, std::latch& together) {
  qirhart::SessionDefinitions definitions(session);
  session.values().set(L"flow_range_switch", dual_range);
  together.arrive_and_wait();
  session.compute_all();
  int wrong = 0;
  for (int i = 0; i < 200; ++i) {
    const auto range2 = definitions.variable(L"flow_range2_value", session.values());
    if (!range2 || range2->valid != (dual_range == 1)) ++wrong;
    if (!definitions.command(144, session.values())) ++wrong;
  }
  return wrong;
}

TEST(SessionsOnThreads, EachSessionsObjectsAndValuesStayItsOwn) {
  qirhart::Session first(component_folder());
  qirhart::Session second(component_folder());
  first.initialise();
  second.initialise();
  std::latch together(2);
  int wrong[2] = {-1, -1};
  std::thread threads[] = {std::thread([&] { wrong[0] = work(first, 1, together); }),
                           std::thread([&] { wrong[1] = work(second, 0, together); })};
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong[0], 0) << "the first session computed from another session's values";
  EXPECT_EQ(wrong[1], 0) << "the second session computed from another session's values";

  for (qirhart::Session* session : {&first, &second}) {
    const Ownership counted = ownership(*session);
    EXPECT_GT(counted.seen, 200);
    EXPECT_EQ(counted.foreign, 0);
  }
  EXPECT_TRUE(first.failures().empty());
  EXPECT_TRUE(second.failures().empty());
}

TEST(SessionsOnThreads, OutsideACallIntoTheComponentNoSessionsObjectIsMade) {
  qirhart::Session first(component_folder());
  qirhart::Session second(component_folder());
  std::thread elsewhere([] { EXPECT_THROW(platform::create<host::IVariable>(), host::HostError); });
  elsewhere.join();
  EXPECT_THROW(platform::create<host::IVariable>(), host::HostError);
}

}  // namespace
}  // namespace qirtest
