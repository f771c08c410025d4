// Every command of the definitions, sent with the values a host holds after reading the device, gets an
// answer whose response code the command lists.
#include "hart/status.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

TEST_F(SimTest, EveryCommandIsAnsweredWithACodeItLists) {
  auto& defs = *bench.definitions;
  // What a host knows after reading: every read command, and the write-only values it would type in.
  for (int number : defs.command_numbers()) {
    auto command = defs.command(number, bench.values());
    if (command->operation == Operation::Read && command->request.empty()) {
      ASSERT_EQ(rc(number), 0) << number;
    }
  }
  set(L"variable_array_index", std::int32_t{20});
  ASSERT_EQ(rc(144), 0);
  set(L"polling_address", std::int32_t{0});
  set(L"response_preambles", std::int32_t{5});
  set(L"burst_command_number", std::int32_t{1});
  set(L"burst_mode_select", std::int32_t{0});

  int answered = 0;
  for (int number : defs.command_numbers()) {
    auto command = defs.command(number, bench.values());
    if (number == 42) continue;  // a reset: sent on its own below
    Exchange ex = send(number);
    ASSERT_TRUE(ex.outcome.answered) << "command " << number << ": " << ex.error;
    const int code = ex.outcome.response_code;
    EXPECT_TRUE(code == 0 || command->response(code)) << "command " << number << " answered " << code;
    if (!is_error_code(code)) {
      EXPECT_TRUE(ex.decoded.complete) << "command " << number;
      EXPECT_TRUE(ex.decoded.notes.empty()) << "command " << number << ": " << ex.decoded.notes.front();
    }
    ++answered;
  }
  EXPECT_EQ(rc(42), 0);
  EXPECT_EQ(answered + 1, static_cast<int>(defs.command_numbers().size()));
  EXPECT_EQ(defs.command_numbers().size(), 29u);
}

}  // namespace
}  // namespace simtest
