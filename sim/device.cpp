/*
 * Plays a HART field device: request frames go in, reply and burst frames come out, and the
 * device's values live in a store passed in by the caller. answer filters a request by address and
 * by the configured misbehaviour, execute decodes it and runs it through Firmware, and reply_frame
 * encodes the result from the store. Methods that depend on the passage of time call update first.
 * Some methods call others while holding mutex_, as answer does with unique_address, so the mutex
 * must allow the same thread to lock it again.
 */
#include "sim/device.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "hart/status.h"
#include "sim/firmware.h"
#include "sim/unit_changes.h"

namespace sim {

Device::Device(hart::Definitions& definitions, hart::ValueStore& values, Clock& clock)
    : definitions_(definitions), codec_(definitions), values_(values), clock_(clock) {
  // The values must be in the store, and the time mark set, before the first update works on them.
  fill_defaults();
  state_.updated = clock_.now();
  update();
}

void Device::force_replies(int command, const std::vector<int>& codes) {
  std::lock_guard lock(mutex_);
  // Codes queue up behind those already waiting, and answer takes one per request. After {a, b}
  // the next two requests for the command get a and b, and the third is answered normally.
  forced_[command].insert(forced_[command].end(), codes.begin(), codes.end());
}

void Device::set_silent(int command, bool silent) {
  std::lock_guard lock(mutex_);
  if (silent)
    silent_.insert(command);
  else
    silent_.erase(command);
}

void Device::fall_silent_after(int answers) {
  std::lock_guard lock(mutex_);
  // Counts down in answer, and only for requests that pass the address and silent_ checks. With 2,
  // two more requests are served and the third gets no reply.
  answers_left_ = answers;
}

void Device::set_fault(int command, Fault fault) {
  std::lock_guard lock(mutex_);
  // The fault stays in place for later requests of the command; a second call replaces it.
  faults_[command] = fault;
}

void Device::set_delay(int command, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  // Nothing waits here: answer only passes the delay on in its result, for the caller to honour.
  delays_[command] = delay;
}

void Device::force_status_bits(const WText& name, std::uint8_t bits) {
  static const WText kStatusBytes[] = {L"device_status", L"xmtr_specific_status_0", L"xmtr_specific_status_1",
                                       L"xmtr_specific_status_2", L"xmtr_specific_status_3"};
  if (std::find(std::begin(kStatusBytes), std::end(kStatusBytes), name) == std::end(kStatusBytes)) {
    throw std::invalid_argument("no status byte named " + std::string(name.begin(), name.end()) +
                                " (device_status or xmtr_specific_status_0 to _3)");
  }
  std::lock_guard lock(mutex_);
  // Bits add to those forced earlier. Passing 0 changes none, which lets clear_status_bits use
  // this method as a name check.
  forced_status_[name] |= bits;
  update();
}

void Device::clear_status_bits(const WText& name, std::uint8_t bits) {
  force_status_bits(name, 0);  // checks the name
  std::lock_guard lock(mutex_);
  forced_status_[name] &= static_cast<std::uint8_t>(~bits);
  // The specific status bytes are also held in the store, so the bits must leave there too: 0x05
  // with 0x04 cleared leaves 0x01. The stored device_status needs no such step, because
  // reply_frame writes it afresh from status_byte.
  if (name != L"device_status") {
    const auto held = static_cast<std::int32_t>(host::to_double(values_.get(name)));
    values_.set(name, held & ~static_cast<std::int32_t>(bits));
  }
  update();
}

void Device::set_absent(bool absent) {
  std::lock_guard lock(mutex_);
  if (absent)
    answers_left_ = 0;
  else
    answers_left_.reset();
}

bool Device::absent() {
  std::lock_guard lock(mutex_);
  // An empty optional does not equal 0, so a device without a limit counts as present. A countdown
  // that has run out counts as absent, just like set_absent(true).
  return answers_left_ == 0;
}

void Device::write(const WText& name, Variant value) {
  std::lock_guard lock(mutex_);
  update();
  const std::string said(name.begin(), name.end());
  if (host::to_double(values_.get(L"write_protect")) != 0)
    throw std::invalid_argument("the device is write protected: " + said + " stays as it is");
  const CommandDef any_write;  // the checks of no command in particular
  Firmware firmware(*this, any_write);
  Decoded request;
  request.items.push_back({name, value});
  // The conversion runs only once the value has passed the checks, and before apply, while the
  // store still holds the old value of the name.
  if (firmware.check_values(request) != 0 || !convert_for_unit_change(values_, name, value))
    throw std::invalid_argument("the device does not take that value for " + said);
  firmware.apply(request);
  state_.config_changed = true;
  update();
}

void Device::reset_configuration_changed() {
  std::lock_guard lock(mutex_);
  state_.config_changed = false;
}

void Device::fix_current(std::optional<double> milliamperes) {
  std::lock_guard lock(mutex_);
  // An empty optional releases the current; while a value is held, status_byte reports the current
  // as fixed.
  state_.fixed_current = milliamperes;
  update();
}

void Device::set_process(Seconds lead, double scale) {
  std::lock_guard lock(mutex_);
  // Brings the device up to the present under the old process before the lead and scale change.
  update();
  process_lead_ = lead;
  process_scale_ = scale;
  state_.damped_flow.reset();  // the outputs follow the new flow from now
  update();
}

void Device::set(const WText& name, Variant value) {
  std::lock_guard lock(mutex_);
  // Stores directly: unlike write, this skips write protection, the value checks and the
  // configuration-changed flag.
  values_.set(name, std::move(value));
  update();
}

Variant Device::get(const WText& name) {
  std::lock_guard lock(mutex_);
  update();
  return values_.get(name);
}

std::optional<double> Device::fixed_current() {
  std::lock_guard lock(mutex_);
  return state_.fixed_current;
}

double Device::trim_offset() {
  std::lock_guard lock(mutex_);
  return state_.trim_offset;
}

double Device::trim_gain() {
  std::lock_guard lock(mutex_);
  return state_.trim_gain;
}

hart::Address Device::unique_address() {
  std::lock_guard lock(mutex_);
  auto number = [&](const wchar_t* name) { return static_cast<std::uint32_t>(host::to_double(values_.get(name))); };
  // The device number is cut to the 24 bits that the mask allows.
  return hart::Address::unique(static_cast<std::uint8_t>(number(L"manufacturer_id")),
                               static_cast<std::uint8_t>(number(L"device_type")), number(L"device_id") & 0xFFFFFF);
}

std::uint8_t Device::device_status() {
  std::lock_guard lock(mutex_);
  update();
  // Worked out from the present state, not read from the device_status value, which is only as
  // recent as the last frame.
  return status_byte();
}

std::size_t Device::reply_preambles() {
  std::lock_guard lock(mutex_);
  // Whatever is stored, the count stays within 2 to 20: a stored 0 gives 2, and 50 gives 20.
  return static_cast<std::size_t>(std::clamp(host::to_double(values_.get(L"response_preambles")), 2.0, 20.0));
}

bool Device::write_protected() {
  std::lock_guard lock(mutex_);
  update();
  return host::to_double(values_.get(L"write_protect")) != 0;
}

namespace {

// The device answers its polling address with command 0 only (the unique address is needed for every other
// command), its unique address, and the broadcast address with command 11.
bool addressed(const hart::Address& to, std::uint8_t command, const hart::Address& unique, int polling) {
  if (!to.is_long()) return command == 0 && to.polling_address() == polling;
  if (to.is_broadcast()) return command == 11;
  return to.same_device(unique);
}

}  // namespace

// An Answer without a reply means the device stays silent. The silent_ check comes before the
// countdown, so silenced commands do not use up the answers left.
Device::Answer Device::answer(const Frame& request) {
  std::lock_guard lock(mutex_);
  if (request.type != hart::FrameType::Request) return {};
  auto polling = static_cast<int>(host::to_double(values_.get(L"polling_address")));
  if (!addressed(request.address, request.command, unique_address(), polling)) return {};
  const int number = request.command;
  if (silent_.count(number)) return {};
  if (answers_left_) {
    if (*answers_left_ == 0) return {};
    --*answers_left_;
  }
  update();

  Answer answer;
  if (auto it = delays_.find(number); it != delays_.end()) answer.delay = it->second;
  std::optional<int> forced;
  // The code leaves the queue here, even if the command then turns out to have no definition.
  if (auto it = forced_.find(number); it != forced_.end() && !it->second.empty()) {
    forced = it->second.front();
    it->second.pop_front();
  }

  auto command = definitions_.command(number, values_);
  if (!command) {
    answer.reply = reply_frame(request, 64, std::nullopt);  // command not implemented
    return answer;
  }
  // An error or a communication error: the command is not carried out.
  if (forced && (hart::is_error_code(*forced) || (*forced & hart::kCommError))) {
    answer.reply = reply_frame(request, *forced, std::nullopt);
    return answer;
  }
  // A careful device changes nothing when it answers an error, whatever it had done of the command by the
  // time it found the fault (an index taken, a value stored that it then cannot report).
  const hart::ValueStore values_before = values_;
  // Both copies are taken after update and before execute, which may already store an index.
  // Restoring them also takes back the time mark in the state.
  const State state_before = state_;
  auto fault = faults_.find(number);
  const bool keeps_values = fault != faults_.end() && fault->second == Fault::kKeepsValues;
  Reply done = execute(*command, request.data());
  if (done.code < 0) return {};  // a request the device does not answer (command 11 for another tag)
  // The values go back before the reply is built, so the host sees success together with the old
  // values.
  if (keeps_values) values_ = values_before;
  update();
  // A forced code that gets this far is not an error: the command has been carried out and only
  // the code reported changes.
  answer.reply = reply_frame(request, keeps_values ? 0 : forced.value_or(done.code), done.layout);
  // Only data is cut off: the two status bytes at the front remain.
  if (fault != faults_.end() && fault->second == Fault::kShortReply && answer.reply->counted.size() > 2)
    answer.reply->counted.pop_back();
  // Tests the finished reply rather than done.code, because reply_frame may have turned a success
  // into code 6 when a value could not be encoded.
  if (hart::is_error_code(answer.reply->response_code())) {
    values_ = values_before;
    state_ = state_before;
    state_.cold_start = false;  // this reply reported it
    return answer;
  }
  if (state_.reset_pending) reset();  // the reply goes out before the device restarts
  return answer;
}

// Takes no lock itself; burst and reply_frame call it with mutex_ already held.
bool Device::bursting() { return host::to_double(values_.get(L"burst_mode_select")) == 1; }

std::optional<Frame> Device::burst() {
  std::lock_guard lock(mutex_);
  if (!bursting()) return std::nullopt;
  auto command = definitions_.command(static_cast<int>(host::to_double(values_.get(L"burst_command_number"))), values_);
  if (!command) return std::nullopt;
  update();
  Frame origin;
  origin.address = unique_address().with_master(state_.burst_to_primary);
  origin.command = static_cast<std::uint8_t>(command->number);
  state_.burst_to_primary = !state_.burst_to_primary;
  Frame frame = reply_frame(origin, 0, command);
  frame.type = hart::FrameType::Burst;
  return frame;
}

Device::Answer Device::answer_damaged(const FrameError& error) {
  std::lock_guard lock(mutex_);
  // Without a readable header there is no telling whom the frame was meant for, so nothing is
  // sent.
  if (!error.header || error.header->type != hart::FrameType::Request) return {};
  auto polling = static_cast<int>(host::to_double(values_.get(L"polling_address")));
  const auto& to = error.header->address;
  bool ours = to.is_long() ? to.same_device(unique_address()) : to.polling_address() == polling;
  if (!ours) return {};
  Frame reply;
  reply.type = hart::FrameType::Reply;
  reply.address = to;
  reply.command = error.header->command;
  // The check byte did not match (or the frame was cut): the longitudinal parity error.
  reply.counted = {static_cast<std::uint8_t>(hart::kCommError | hart::kChecksumError), 0};
  return {reply, {}};
}

// Returns the code together with the layout to reply with. Failures found here carry no layout,
// which leaves the reply with just its two status bytes.
Device::Reply Device::execute(const CommandDef& command, hart::ByteView data) {
  Reply reply{0, command};
  Decoded request = codec_.decode(command.request, data);
  // An INDEX item selects the element the other items stand for: check it, then read again by that layout.
  bool indexed = false;
  for (const auto& item : request.items) {
    if (!item.index) continue;
    auto index = definitions_.variable(item.variable, values_);
    bool known = false;
    if (index)
      for (const auto& [value, text] : index->entries) known = known || host::equal_values(item.value, value);
    if (!known) return {2, std::nullopt};  // no parameter at that index
    // The index has to be in the store before the command is looked up again, because the
    // definitions resolve the layout from the stored values.
    values_.set(item.variable, item.value);
    indexed = true;
  }
  if (indexed) {
    reply.layout = definitions_.command(command.number, values_);
    if (!reply.layout) return {6, std::nullopt};
    request = codec_.decode(reply.layout->request, data);
  }
  // Decoding errors are judged only now: for an indexed command the first pass used the layout of
  // the previously stored index, and its verdict says nothing about this request.
  if (!request.error.empty()) return {6, std::nullopt};
  if (!request.complete) return {5, std::nullopt};
  Firmware firmware(*this, *reply.layout);
  reply.code = firmware.run(request);
  return reply;
}

Frame Device::reply_frame(const Frame& request, int code, const std::optional<CommandDef>& layout) {
  // Code and status are stored before encoding because the encoder builds the whole payload from
  // the store, and its output replaces the two bytes set below.
  values_.set(L"response_code", code);
  std::uint8_t status = status_byte();
  values_.set(L"device_status", static_cast<std::int32_t>(status));
  Frame reply;
  reply.type = hart::FrameType::Reply;
  reply.address = request.address.with_burst(bursting());  // a device in burst mode says so in every frame
  reply.command = request.command;
  reply.counted = {static_cast<std::uint8_t>(code), status};
  if (layout && !hart::is_error_code(code)) {
    try {
      auto counted = codec_.encode(layout->reply, values_);
      // A payload shorter than the two status bytes or longer than a frame can count is dropped,
      // and the two-byte reply stands.
      if (counted.size() >= 2 && counted.size() <= hart::kMaxCounted) reply.counted = std::move(counted);
    } catch (const hart::EncodingError&) {
      reply.counted = {6, status};  // the device cannot put its own value into the reply
    }
  }
  state_.cold_start = false;  // reported once
  return reply;
}

// Builds the byte afresh from state and values. Forced bits are only ever added, so they cannot
// hide a condition the device really has.
std::uint8_t Device::status_byte() {
  std::uint8_t status = 0;
  if (state_.config_changed) status |= hart::kConfigChanged;
  if (state_.cold_start) status |= hart::kColdStart;
  for (const wchar_t* name :
       {L"xmtr_specific_status_0", L"xmtr_specific_status_1", L"xmtr_specific_status_2", L"xmtr_specific_status_3"})
    if (host::to_double(values_.get(name)) != 0) status |= hart::kMoreStatus;
  if (state_.fixed_current) status |= hart::kCurrentFixed;
  if (auto forced = forced_status_.find(L"device_status"); forced != forced_status_.end()) status |= forced->second;
  if (state_.saturated) status |= hart::kCurrentSaturated;
  // A flow exactly at a limit is still inside: with an upper limit of 120, 120.0 leaves the bit
  // clear and 120.1 sets it.
  double pv = host::to_double(values_.get(L"flow_value"));
  if (pv > host::to_double(values_.get(L"flow_upper_sensor_limit")) ||
      pv < host::to_double(values_.get(L"flow_lower_sensor_limit")))
    status |= hart::kPvOutOfLimits;
  return status;
}

}  // namespace sim
