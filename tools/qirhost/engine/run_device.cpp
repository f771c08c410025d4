/*
 * Connects a run to its device and builds the host's channel on that connection. connect_device()
 * chooses between a simulator in this process and a link made by open_link(), and attach() then
 * stacks definitions, codec and channel on whichever it is. A capture must be requested before the
 * attach, because attach_link() decides there how to tap the link. Malformed option texts surface
 * as BadInput, so callers have one exception type for wrong input.
 */
#include "tools/qirhost/engine/run_device.h"

#include <stdexcept>

#include "hart/hart_ip_link.h"
#include "hart/serial_link.h"
#include "sim/simulator.h"

namespace qirhost {

// The simulator reports a malformed text as std::invalid_argument, which is turned into BadInput
// here. Settings go in before status bits, and the first bad entry stops the rest.
void set_up_simulated_values(sim::Simulator& simulator, const DeviceOptions& options) {
  try {
    for (const auto& setting : options.sim_settings) simulator.apply_set(setting);
    for (const auto& status : options.sim_status) simulator.apply_status(status);
  } catch (const std::invalid_argument& error) {
    throw BadInput(error.what());
  }
}

// Works like set_up_simulated_values(), but for faults. The delays come as a parameter because
// DeviceOptions has no field for them; SimulatedDevice passes none.
void arm_simulated_faults(sim::Simulator& simulator, const DeviceOptions& options,
                          const std::vector<std::string>& delays) {
  try {
    for (const auto& reply : options.sim_replies) simulator.apply_reply(reply);
    for (const auto& silent : options.sim_silent) simulator.apply_silent(silent);
    for (const auto& fault : options.sim_faults) simulator.apply_fault(fault);
    // This option is a single text rather than a list, so an empty string means it was not given
    // and must not reach the parser.
    if (!options.sim_silent_after.empty()) simulator.apply_silent_after(options.sim_silent_after);
    for (const auto& delay : delays) simulator.apply_delay(delay);
  } catch (const std::invalid_argument& error) {
    throw BadInput(error.what());
  }
}

void DeviceConnection::capture_to(const std::string& file) {
  try {
    pcap_ = std::make_unique<hart::PcapWriter>(file);
  } catch (const std::runtime_error& error) {
    throw BadInput(error.what());
  }
}

// Puts the capture in place first, then builds the three layers bottom up, since each constructor
// takes the one before it. The members are declared in the same order, so they are destroyed from
// the channel downwards.
void DeviceConnection::attach_link(qirhart::Session& host, hart::Link& link, const hart::ChannelOptions& options,
                                   hart::HartIpLink* ip) {
  hart::Link* used = &link;
  // A HART-IP link is recorded at the link itself and the channel goes on using `link` directly.
  // Any other link is wrapped, and the channel must then talk to the wrapper or nothing would be
  // recorded.
  if (pcap_ && ip) {
    ip_capture_ = std::make_unique<hart::HartIpCapture>(*pcap_, *ip);
  } else if (pcap_) {
    capture_link_ = std::make_unique<hart::CaptureLink>(link, *pcap_);
    used = capture_link_.get();
  }
  definitions_ = std::make_unique<qirhart::SessionDefinitions>(host);
  codec_ = std::make_unique<hart::Codec>(*definitions_);
  channel_ = std::make_unique<hart::HartChannel>(*codec_, *used, options);
}

namespace {

class SimulatedDevice final : public DeviceConnection {
 public:
  // Applies values and status bits at once but leaves the faults to arm_faults(), so exchanges
  // before that call do not meet them.
  SimulatedDevice(const HostOptions& globals, const DeviceOptions& options, bool scripted) : options_(options) {
    std::unique_ptr<sim::Clock> clock;
    if (scripted) {
      auto manual = std::make_unique<sim::ManualClock>();
      // The simulator takes ownership of the clock; this raw pointer only borrows it so that
      // let_time_pass() can move it. Unscripted runs pass a null clock and leave clock_ null.
      clock_ = manual.get();
      clock = std::move(manual);
    }
    simulator_ = std::make_unique<sim::Simulator>(globals.component_folder, std::move(clock));
    set_up_simulated_values(*simulator_, options);
    link_ = std::make_unique<hart::InProcessLink>(simulator_->device());
  }

  void attach(qirhart::Session& host) override { attach_link(host, *link_, options_.channel()); }
  std::string describe() const override { return link_->describe(); }

  void arm_faults() override { arm_simulated_faults(*simulator_, options_); }

  // The answer says whether the delay is dealt with, not whether time moved: with a manual clock,
  // 5 advances it five seconds, while 0 or a negative number moves nothing and still gives true.
  bool let_time_pass(int seconds) override {
    if (!clock_) return false;
    if (seconds > 0) clock_->advance(sim::Seconds(seconds));
    return true;
  }

 private:
  DeviceOptions options_;
  sim::ManualClock* clock_ = nullptr;
  std::unique_ptr<sim::Simulator> simulator_;
  std::unique_ptr<hart::Link> link_;
};

// A method's steps see only "no answer" from a link that failed; the engineer is told what happened (the
// session lost), once for each new failure. A link that never answered is the identity check's to report.
class LinkedDevice final : public DeviceConnection, private hart::Link {
 public:
  LinkedDevice(std::unique_ptr<hart::Link> link, hart::ChannelOptions channel, Notices& notices)
      : link_(std::move(link)), channel_(channel), notices_(notices) {}
  void attach(qirhart::Session& host) override {
    // Passes itself as the link, so that the channel's requests run through transact() below. The
    // cast gives null for a link that is not HART-IP, which makes attach_link() wrap it for a
    // capture.
    attach_link(host, *this, channel_, dynamic_cast<hart::HartIpLink*>(link_.get()));
  }
  std::string describe() const override { return link_->describe(); }

 private:
  // Forwards the request and returns the result unchanged, only watching it for link failures.
  // After one reply, the same error twice in a row gives one notice; a result of another kind in
  // between clears told_, so the error is told again. Before the first reply nothing is told.
  hart::LinkResult transact(const hart::Frame& request) override {
    hart::LinkResult result = link_->transact(request);
    if (result.failure != hart::LinkFailure::kLink) {
      answered_ = answered_ || result.reply.has_value();
      told_.clear();
    } else if (answered_ && result.error != told_) {
      notices_.notice(result.error);
      told_ = result.error;
    }
    return result;
  }
  std::string endpoint() const override { return link_->endpoint(); }
  void allow_new_session(bool allowed) override { link_->allow_new_session(allowed); }

  std::unique_ptr<hart::Link> link_;
  hart::ChannelOptions channel_;
  Notices& notices_;
  std::string told_;
  bool answered_ = false;
};

}  // namespace

std::unique_ptr<DeviceConnection> connect_device(const HostOptions& globals, const DeviceOptions& options,
                                                 bool scripted) {
  if (options.device == "sim") return std::make_unique<SimulatedDevice>(globals, options, scripted);
  // Checked before the link is opened, so a wrong combination of options fails without touching
  // the device.
  if (options.has_sim_options()) {
    throw BadInput(
        "--sim-set, --sim-status, --sim-reply, --sim-silent, --sim-silent-after and --sim-fault are for the "
        "simulated device only");
  }
  auto link = open_link(options.device, globals.told());
  link->allow_new_session(false);
  return std::make_unique<LinkedDevice>(std::move(link), options.channel(), globals.told());
}

// Tries the HART-IP form, then the serial form, and throws when neither parser accepts the text.
// "sim" is not known here; connect_device() handles it earlier.
std::unique_ptr<hart::Link> open_link(const std::string& device, Notices& notices) {
  if (auto ip = hart::parse_hart_ip_url(device)) {
    auto link = std::make_unique<hart::HartIpLink>(*ip);
    // The callback holds `notices` by reference, so the notices must outlive the link.
    link->set_notice([&notices](const std::string& text) { notices.notice(text); });
    return link;
  }
  if (auto serial = hart::parse_serial_url(device)) return std::make_unique<hart::SerialLink>(*serial);
  throw BadInput("unknown device " + device +
                   " (sim, hart-ip://HOST:PORT, hart-ip+udp://HOST:PORT or serial:/dev/TTY)");
}

}  // namespace qirhost
