/*
 * Builds the stack through which a job talks to a device, and takes it down again. The constructor
 * chooses the bottom link, wraps it where failures are to be told or traffic captured, and puts
 * the host session, definitions, codec and channel on top. Each layer refers to the ones before
 * it, so the order of creation matters, and the identity exchange comes last because it needs them
 * all. used_ is the outermost link, the one the channel sends on. For the simulated device, clock_
 * is set only when the caller controls time, and the burst and time methods branch on it.
 */
#include "tools/qirhost/engine/device_session.h"

#include <stdexcept>
#include <thread>

#include "hart/hart_ip_link.h"
#include "tools/qirhost/engine/device_identity_check.h"
#include "tools/qirhost/engine/host_setup.h"

namespace qirhost {

// A link whose failures the engineer is told of once each while a job keeps one session of it (a method run
// meets them; its steps see only "no answer"). A link that never answered is the identity check's to report.
class DeviceSession::ToldLink final : public hart::Link {
 public:
  // Only a reference is kept, so the wrapped link must outlive this one.
  explicit ToldLink(hart::Link& link) : link_(link) {}

  // Passes the result on unchanged and tells a link failure only when its text differs from the
  // last one told. Failing three times with the same error gives one notice; a result without a
  // link failure clears told_, so the same error afterwards is told again.
  hart::LinkResult transact(const hart::Frame& request) override {
    hart::LinkResult result = link_.transact(request);
    if (result.failure != hart::LinkFailure::kLink) {
      // Recorded even while no notices are set, so a job that starts later on this link counts as
      // having had an answer.
      answered_ = answered_ || result.reply.has_value();
      told_.clear();
    } else if (notices_ && answered_ && result.error != told_) {
      notices_->notice(result.error);
      told_ = result.error;
    }
    return result;
  }
  std::string describe() const override { return link_.describe(); }
  std::string endpoint() const override { return link_.endpoint(); }
  void allow_new_session(bool allowed) override { link_.allow_new_session(allowed); }
  std::optional<hart::Frame> next_burst(std::chrono::steady_clock::time_point deadline) override {
    return link_.next_burst(deadline);
  }

  // Where failures are told; none: the job after it reopens a lost session and tells nothing here.
  void tell(Notices* notices) {
    // told_ is cleared so that a new job hears of a failure the previous job was already told;
    // answered_ is kept, as it belongs to the link.
    notices_ = notices;
    told_.clear();
  }

 private:
  hart::Link& link_;
  Notices* notices_ = nullptr;
  std::string told_;
  bool answered_ = false;
};

DeviceSession::OneLinkSession::OneLinkSession(DeviceSession& device, Notices& notices) : device_(device) {
  device_.link_->allow_new_session(false);
  // The link keeps this pointer until the destructor resets it, so `notices` must live as long as
  // this object. The simulated device has no told_link_.
  if (device_.told_link_) device_.told_link_->tell(&notices);
}

DeviceSession::OneLinkSession::~OneLinkSession() {
  if (device_.told_link_) device_.told_link_->tell(nullptr);
  device_.link_->allow_new_session(true);
}

namespace {

std::string sim_options_refusal(bool offers_delays) {
  return std::string("--sim-set, --sim-status, --sim-reply, --sim-silent, --sim-silent-after") +
         (offers_delays ? ", --sim-fault and --sim-delay are" : " and --sim-fault are") +
         " for the simulated device only";
}

}  // namespace

DeviceSession::DeviceSession(const HostOptions& globals, const DeviceOptions& device, const std::string& pcap,
                             const std::vector<std::string>& delays, SessionNeeds needs)
    : notices_(globals.told()), language_(globals.language), options_(device), delays_(delays) {
  const bool simulated = device.device == "sim";
  // Checked before any link is opened, so a wrong mix of options never reaches a device.
  if (!simulated && (device.has_sim_options() || !delays.empty()))
    throw BadInput(sim_options_refusal(needs.offers_delays));
  if (simulated) {
    try {
      std::unique_ptr<sim::Clock> clock;
      if (device.time_by_caller) {
        auto manual = std::make_unique<sim::ManualClock>();
        // The plain pointer is taken before ownership moves to the simulator; the move leaves the
        // clock at its address.
        clock_ = manual.get();
        clock = std::move(manual);
      }
      simulator_ = std::make_unique<sim::Simulator>(globals.component_folder, std::move(clock));
    } catch (const std::runtime_error& error) {  // the component folder
      throw BadInput(error.what());
    }
    set_up_simulated_values(*simulator_, device);
    if (!needs.faults_armed_later) arm_faults();
    link_ = std::make_unique<hart::InProcessLink>(simulator_->device());
  } else if (device.link) {
    // link_ owns what it points to, so the caller's link is held through a forwarding wrapper.
    // Being a ToldLink, it also fails the casts to HartIpLink below, so this session neither
    // closes it nor captures it as HART-IP.
    link_ = std::make_unique<ToldLink>(*device.link);  // the caller's, forwarded: it stays the caller's to end
    told_link_ = std::make_unique<ToldLink>(*link_);
  } else {
    link_ = open_link(device.device, notices_);  // a line that cannot be opened is the device's side: exit status 1
    told_link_ = std::make_unique<ToldLink>(*link_);
  }
  // Needs link_ and told_link_ in place, and comes before the first exchange so that the identity
  // check already runs under the single-session rule.
  if (needs.one_link_session) whole_life_session_ = std::make_unique<OneLinkSession>(*this, notices_);
  used_ = told_link_ ? told_link_.get() : link_.get();
  if (!pcap.empty()) {
    try {
      pcap_ = std::make_unique<hart::PcapWriter>(pcap);
    } catch (const std::runtime_error& error) {
      throw BadInput(error.what());
    }
    // A HART-IP link is captured at the link itself and used_ stays as it is; any other link gets
    // a capturing wrapper, which becomes the outermost link.
    if (auto* ip = dynamic_cast<hart::HartIpLink*>(link_.get())) {
      ip_capture_ = std::make_unique<hart::HartIpCapture>(*pcap_, *ip);
    } else {
      capture_link_ = std::make_unique<hart::CaptureLink>(*used_, *pcap_);
      used_ = capture_link_.get();
    }
  }
  try {
    host_ = open_session(globals);
  } catch (const std::runtime_error& error) {
    // A BadInput goes on as it is; any other runtime error is turned into one, so it counts as
    // wrong input and not as a device failure.
    if (dynamic_cast<const BadInput*>(&error)) throw;
    throw BadInput(error.what());
  }
  definitions_ = std::make_unique<qirhart::SessionDefinitions>(*host_);
  codec_ = std::make_unique<hart::Codec>(*definitions_);
  channel_ = std::make_unique<hart::HartChannel>(*codec_, *used_, device.channel());
  identify(needs.accepted);
}

void DeviceSession::identify(Accepted accepted) {
  // Whose device it is, before anything device-specific goes out (a failure here is the device's).
  switch (accepted) {
    case Accepted::kThisDeviceType:
      identity_ = check_device_identity(*channel_, *definitions_, host_->values(), language_);
      break;
    case Accepted::kAnyDevice: identity_ = read_device_identity(*channel_, host_->values(), language_); break;
    case Accepted::kNoneYet: break;
  }
}

void DeviceSession::arm_faults() {
  if (simulator_) arm_simulated_faults(*simulator_, options_, delays_);
}

void DeviceSession::after_exchange(const hart::Exchange& exchange) {
  // Created at the first exchange and then kept, so later exchanges go to the same object.
  if (!read_actions_) read_actions_ = std::make_unique<ReadActions>(*host_, *channel_);
  read_actions_->after(exchange);
}

bool DeviceSession::let_time_pass(std::chrono::duration<double> time) {
  if (!clock_) return false;
  clock_->advance(time);
  return true;
}

std::optional<hart::Frame> DeviceSession::next_burst(std::chrono::milliseconds wait) {
  if (!simulator_) return link().next_burst(std::chrono::steady_clock::now() + wait);
  sim::Clock& clock = simulator_->clock();
  // With the next burst due at 10 s and the clock at 7 s, early is 3 s. A manual clock jumps to 10
  // s whatever `wait` says; otherwise a wait of 2 s sleeps 2 s and returns nothing, and a later
  // call waits out the rest.
  const sim::Seconds early = next_burst_ - clock.now();
  if (early.count() > 0) {
    if (clock_) {
      clock_->advance(early);
    } else {
      std::this_thread::sleep_for(std::min<sim::Seconds>(early, wait));
      if (clock.now() < next_burst_) return std::nullopt;
    }
  }
  // Counted from the present time, not from the missed due time, so a late call does not set off a
  // run of overdue bursts.
  next_burst_ = clock.now() + simulator_->device().burst_period();
  // The waiting is already done, so the deadline is now.
  return link().next_burst(std::chrono::steady_clock::now());
}

std::chrono::duration<double> DeviceSession::elapsed() const {
  if (clock_) return clock_->now();
  return std::chrono::steady_clock::now() - began_;
}

// The members still exist while this body runs, so closing can still be recorded.
// whole_life_session_ is declared last and therefore destroyed first of the members, while the
// links its destructor uses are alive.
DeviceSession::~DeviceSession() {
  // Close the HART-IP session while the capture still records it.
  if (auto* ip = dynamic_cast<hart::HartIpLink*>(link_.get())) ip->close();
  capture_link_.reset();
}

}  // namespace qirhost
