// The device and the host's side of the wire, for every job that talks to a device (read, write, show,
// upload, download, trend, method runs) and every front end: the simulated device in this process or a
// device behind HART-IP or a serial modem, the host's session with the component, the channel, and
// optionally a capture of the traffic.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "hart/device_identity.h"
#include "hart/hart_channel.h"
#include "hart/pcap.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "sim/simulator.h"
#include "tools/qirhost/engine/device_options.h"
#include "tools/qirhost/engine/read_actions.h"

namespace qirhost {

// Which devices a session goes on with after command 0: the device type the component describes (the
// rest is refused with ForeignDevice), or any HART device (for what is universal, such as identify); or
// no command 0 at all, for a caller that addresses the devices on the line itself (scan).
enum class Accepted { kThisDeviceType, kAnyDevice, kNoneYet };

// What a job needs of its session with the device.
struct SessionNeeds {
  SessionNeeds(Accepted accepted = Accepted::kThisDeviceType) : accepted(accepted) {}

  Accepted accepted;
  // A method run: the whole run is one session of a HART-IP link. A session the device loses is told once
  // (in the notices) and not replaced: the method meets no answer, since what it set up (a fixed current)
  // may be gone with the session. Any other job reopens a lost session once.
  bool one_link_session = false;
  // The simulated device's injected faults (--sim-reply, --sim-silent, ...) wait for arm_faults(): a
  // method run arms them after its own reads, so that they meet the method.
  bool faults_armed_later = false;
  // Whether the job offers --sim-delay, for the refusal of simulated-device options with another device.
  bool offers_delays = true;

  // A method run's: one session, faults armed after the host's own reads, the identity read once the
  // run's --set names are checked (DeviceSession::identify), no --sim-delay.
  static SessionNeeds method_run() {
    SessionNeeds needs(Accepted::kNoneYet);
    needs.one_link_session = true;
    needs.faults_armed_later = true;
    needs.offers_delays = false;
    return needs;
  }
};

class DeviceSession {
 public:
  // Opens the link and reads the device's identity (command 0) as `needs` accepts it. Throws BadInput for a
  // bad option, std::runtime_error for a link that cannot be opened or a device that does not answer,
  // ForeignDevice for a device of another type unless any device is accepted.
  DeviceSession(const HostOptions& globals, const DeviceOptions& device, const std::string& pcap,
                const std::vector<std::string>& delays = {}, SessionNeeds needs = {});
  ~DeviceSession();

  // Reads the identity now, for a session opened with Accepted::kNoneYet that had something to check
  // first (a method run's --set names); throws as the constructor does.
  void identify(Accepted accepted);
  // Arms the simulated device's injected faults (SessionNeeds::faults_armed_later); nothing for another device.
  void arm_faults();

  qirhart::Session& host() { return *host_; }
  hart::ValueStore& values() { return host_->values(); }
  qirhart::SessionDefinitions& definitions() { return *definitions_; }
  hart::HartChannel& channel() { return *channel_; }
  // The link and codec under the channel, for a caller that makes channels of its own.
  hart::Link& link() { return *used_; }
  hart::Codec& codec() { return *codec_; }
  std::string describe() const { return link_->describe(); }
  const hart::DeviceIdentity& identity() const { return identity_; }
  // Where the jobs on this session tell the engineer what they meet (HostOptions::notices).
  Notices& notices() const { return notices_; }
  // The language of the host's own words in what the jobs on this session refuse (HostOptions::language).
  const std::string& language() const { return language_; }
  // What the host does after each exchange: the read actions of what the reply carried.
  void after_exchange(const hart::Exchange& exchange);
  // Lets `time` pass for the simulated device at once, when its time is the caller's
  // (DeviceOptions::time_by_caller); false for any other device, whose time is the wall clock's.
  bool let_time_pass(std::chrono::duration<double> time);
  // While one lives, the job that made it keeps the link's session to itself: a session the device loses is
  // told once in `notices` and not replaced, so the job meets no answer (what a method set up, a fixed
  // current, may be gone with the session). SessionNeeds::one_link_session keeps one for the session's life;
  // a job on a longer-lived session (the workbench's method run) keeps one for the run.
  class OneLinkSession {
   public:
    OneLinkSession(DeviceSession& device, Notices& notices);
    ~OneLinkSession();
    OneLinkSession(const OneLinkSession&) = delete;
    OneLinkSession& operator=(const OneLinkSession&) = delete;

   private:
    DeviceSession& device_;
  };

  // Whether the simulated device's time is the caller's (DeviceOptions::time_by_caller).
  bool time_by_caller() const { return clock_ != nullptr; }
  // The next burst frame of the device (burst mode), waited for up to `wait`; nothing when none came. The
  // simulated device in this process bursts by its own clock: when its time is the caller's, the clock
  // moves on to the next burst at once, else the wait is real.
  std::optional<hart::Frame> next_burst(std::chrono::milliseconds wait);
  // Time since the session began: the simulated device's when its time is the caller's, else the wall
  // clock's.
  std::chrono::duration<double> elapsed() const;

 private:
  Notices& notices_;
  std::string language_;
  std::unique_ptr<sim::Simulator> simulator_;
  sim::ManualClock* clock_ = nullptr;
  DeviceOptions options_;
  std::vector<std::string> delays_;
  std::unique_ptr<hart::Link> link_;
  class ToldLink;
  std::unique_ptr<ToldLink> told_link_;  // any device but the simulated one's
  std::unique_ptr<hart::PcapWriter> pcap_;
  std::unique_ptr<hart::HartIpCapture> ip_capture_;
  std::unique_ptr<hart::CaptureLink> capture_link_;
  hart::Link* used_ = nullptr;  // the link the channel sends on: the device's, told or captured
  std::unique_ptr<qirhart::Session> host_;
  std::unique_ptr<qirhart::SessionDefinitions> definitions_;
  std::unique_ptr<hart::Codec> codec_;
  std::unique_ptr<hart::HartChannel> channel_;
  hart::DeviceIdentity identity_;
  std::unique_ptr<ReadActions> read_actions_;
  sim::Seconds next_burst_{0};  // the simulated device's time of its next burst frame
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  std::unique_ptr<OneLinkSession> whole_life_session_;  // SessionNeeds::one_link_session
};

}  // namespace qirhost
