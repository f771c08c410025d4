// The simulated flowmeter: answers HART requests from the same command definitions the host uses, keeps its
// configuration in a value store of device values, and behaves like the device (a moving flow with the loop
// current, percent of range and totalizer following it; values converted when their unit changes; ranges
// held within the sensor's limits; checks with the response codes the commands list;
// fixed current mode, trims, master reset, status bytes). Faults can be injected for tests.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "hart/codec.h"
#include "hart/link.h"
#include "sim/clock.h"

namespace sim {

using hart::CommandDef;
using hart::Decoded;
using hart::Frame;
using hart::FrameError;
using hart::ValueStore;
using host::Variant;
using host::WText;

// Write protection: the device is write protected while `code_entry` holds -1, or while a customer code is
// set (not 0) and `code_entry` holds neither it nor the service code 3071. `write_protect` reports it.
inline constexpr std::int32_t kServiceCode = 3071;

class Device : public hart::FrameResponder {
 public:
  // `values` holds the device's values; missing ones are filled with the device's defaults.
  Device(hart::Definitions& definitions, hart::ValueStore& values, Clock& clock);

  Answer answer(const Frame& request) override;
  Answer answer_damaged(const FrameError& error) override;
  std::size_t reply_preambles() override;  // as command 59 set them
  // While burst_mode_select is 1 (command 109): the reply of the command burst_command_number names
  // (command 108), as a burst frame from the unique address, the master bit alternating from one to the
  // next so that either master gets its turn on the line.
  std::optional<Frame> burst() override;
  std::chrono::milliseconds burst_period() override { return kBurstPeriod; }
  // About what a command 3 burst and a master's request between two bursts take at 1200 bit/s.
  static constexpr std::chrono::milliseconds kBurstPeriod{500};

  // Fault injection. The next sends of `command` answer with these response codes, one each (an error
  // code without doing anything, a warning or success after doing the command), then normally again.
  void force_replies(int command, const std::vector<int>& codes);
  // `command` gets no answer while silent.
  void set_silent(int command, bool silent = true);
  // The device answers this many more requests addressed to it, then none at all (a device that fails, or
  // a line that breaks, in the middle of a host's work).
  void fall_silent_after(int answers);
  // Answers to `command` come this much later.
  void set_delay(int command, std::chrono::milliseconds delay);
  // These bits of a status byte (`device_status` or `xmtr_specific_status_0` to `_3`) are on in everything
  // the device reports from now on, whatever would otherwise drive them. Throws std::invalid_argument for
  // another name.
  void force_status_bits(const WText& name, std::uint8_t bits);
  // Those bits of a status byte are off again, whether forced or set in its value.
  void clear_status_bits(const WText& name, std::uint8_t bits);
  // The device answers nothing from now on, then again (a device that fails and is mended, or whose line
  // breaks and is repaired).
  void set_absent(bool absent);
  bool absent();
  // Misbehaviours of a faulty device: `command` answers success but keeps every value as it was, or
  // answers with the last byte of its reply data missing.
  enum class Fault { kKeepsValues, kShortReply };
  void set_fault(int command, Fault fault);

  // Device values, as a configuration tool or the device's own keypad changes them.
  void set(const WText& name, Variant value);
  Variant get(const WText& name);
  // A value as a host's write changes it: checked as a write command checks it, values measured in a unit
  // converted when the unit changes, and the configuration-changed bit set. Throws std::invalid_argument
  // naming what is wrong (write protection, a value the device does not take).
  void write(const WText& name, Variant value);
  // The configuration-changed bit off, as command 38 turns it off.
  void reset_configuration_changed();
  // The loop current held at `milliamperes` (as command 40 holds it), or free again with nothing.
  void fix_current(std::optional<double> milliamperes);
  // Where this device's process stands: its flow runs `lead` ahead of the factory's and `scale` times as
  // large, so that devices side by side read different values.
  void set_process(Seconds lead, double scale);

  // State the host cannot see directly.
  std::optional<double> fixed_current();
  double trim_offset();
  double trim_gain();
  hart::Address unique_address();
  bool write_protected();
  // The status byte the next reply would carry.
  std::uint8_t device_status();

 private:
  friend class Firmware;
  struct Reply {
    int code = 0;
    std::optional<CommandDef> layout;  // the reply's layout (for indexed commands, of the index asked)
  };
  Reply execute(const CommandDef& command, hart::ByteView data);
  void update();  // measured values and status bytes for now
  std::uint8_t status_byte();
  void fill_defaults();
  void reset();  // restart after a master reset: cold start, loop current free, self test running
  bool bursting();
  Frame reply_frame(const Frame& request, int code, const std::optional<CommandDef>& layout);

  hart::Definitions& definitions_;
  hart::Codec codec_;
  hart::ValueStore& values_;
  Clock& clock_;
  std::recursive_mutex mutex_;

  // Fault injection.
  std::map<int, std::deque<int>> forced_;
  std::set<int> silent_;
  std::optional<int> answers_left_;
  std::map<int, std::chrono::milliseconds> delays_;
  std::map<WText, std::uint8_t> forced_status_;
  std::map<int, Fault> faults_;

  // What the device keeps beside its values.
  struct State {
    std::optional<double> fixed_current;  // mA while the loop current is fixed
    double trim_offset = 0.0;             // mA added by the zero trim
    double trim_gain = 1.0;               // factor set by the gain trim
    bool cold_start = true;
    bool config_changed = false;
    bool saturated = false;
    bool reset_pending = false;
    Seconds self_test_until{0};
    Seconds updated{0};
    double total_litres = 1234567.0;    // what the totalizer had counted before this power-up
    std::optional<double> damped_flow;  // the outputs' view of the flow, in litres per second
    bool burst_to_primary = true;       // the master bit of the next burst frame
  } state_;
  Seconds process_lead_{0};
  double process_scale_ = 1.0;
};

}  // namespace sim
