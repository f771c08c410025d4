// The simulated device fed a byte stream through the frame decoder, as a serial line or a HART-IP session
// hands it requests. After each answer: a reply that reports an error (or a communication error), or no
// reply at all, left every device value as it was (but the response code and device status it keeps of its
// last reply), and every value the device keeps is one its variable's type can carry.
//
// The input is a list of records. A record with bit 7 of its first byte set is raw bytes for the decoder:
// [0x80 | anything] [count] [count bytes]. Any other record is a request the target frames itself (so that
// the check byte and the device's address do not stand in the way of reaching the commands):
// [how] [command] [count] [count data bytes], where `how` & 3 chooses the address (0 and 1 the device's
// unique address, 2 a polling address, 3 the broadcast address) and `how` >> 2 the polling address or, for
// the others, the tenths of a second the device's clock moves on first.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fuzz/cached_definitions.h"
#include "fuzz/component_folder.h"
#include "hart/codec.h"
#include "hart/status.h"
#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "sim/device.h"

namespace {

[[noreturn]] void violated(const std::string& what) {
  std::fprintf(stderr, "sim_device_fuzz: %s\n", what.c_str());
  std::abort();
}

struct Bench {
  qirhart::Session session{fuzz::component_folder()};
  std::unique_ptr<qirhart::SessionDefinitions> session_definitions;
  std::unique_ptr<fuzz::CachedDefinitions> definitions;
  hart::ValueStore powered_up;  // the device's values as it starts
  std::map<std::wstring, std::optional<hart::VarType>> types;

  Bench() {
    session.initialise();
    session_definitions = std::make_unique<qirhart::SessionDefinitions>(session);
    definitions = std::make_unique<fuzz::CachedDefinitions>(*session_definitions);
    sim::ManualClock clock;
    sim::Device device(*definitions, session.values(), clock);
    powered_up = session.values();
  }

  const std::optional<hart::VarType>& type(const std::wstring& name) {
    auto it = types.find(name);
    if (it == types.end()) {
      auto def = definitions->variable(name, session.values());
      it = types.emplace(name, def ? std::optional(def->type) : std::nullopt).first;
    }
    return it->second;
  }
};

// Equal as the device keeps them: the same alternative and the same value (a double bit for bit).
bool same(const host::Variant& a, const host::Variant& b) {
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<double>(&a)) return std::memcmp(x, &std::get<double>(b), sizeof(double)) == 0;
  return a == b;
}

std::string name_of(const std::wstring& name) { return hart::narrow(name); }

// What the device keeps of its last reply: every reply sets them, whatever it did.
bool reply_status(const std::wstring& name) { return name == L"response_code" || name == L"device_status"; }

void check_unchanged(const hart::ValueStore& before, const hart::ValueStore& after, int command, int code) {
  for (const auto& [name, value] : after.all()) {
    if (reply_status(name)) continue;
    if (!before.contains(name) || !same(before.get(name), value)) {
      violated("command " + std::to_string(command) +
               (code < 0 ? " got no answer" : " answered " + std::to_string(code)) + " but changed " + name_of(name));
    }
  }
  for (const auto& [name, value] : before.all())
    if (!after.contains(name)) violated("command " + std::to_string(command) + " erased " + name_of(name));
}

void check_in_type(Bench& bench, const hart::ValueStore& values, int command) {
  for (const auto& [name, value] : values.all()) {
    const auto& type = bench.type(name);
    if (!type) continue;
    const std::string where = name_of(name) + " after command " + std::to_string(command);
    if (auto* text = std::get_if<host::WText>(&value)) {
      if (type->kind == hart::TypeKind::PackedAscii && text->size() > static_cast<std::size_t>(type->size))
        violated(where + " holds " + std::to_string(text->size()) + " characters");
      continue;
    }
    if (!host::is_number(value)) continue;
    const double number = host::to_double(value);
    if (!std::isfinite(number)) violated(where + " is not finite");
    switch (type->kind) {
      case hart::TypeKind::Float:
        if (std::fabs(number) > 3.4028234663852886e38) violated(where + " is beyond a float");
        break;
      case hart::TypeKind::PackedAscii:
      case hart::TypeKind::Date: violated(where + " holds a number");
      default: {
        const int bits = 8 * std::min(type->size > 0 ? type->size : 4, 4);
        const bool is_signed = type->kind == hart::TypeKind::Integer;
        const double lowest = is_signed ? -std::ldexp(1.0, bits - 1) : 0.0;
        const double highest = is_signed ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
        if (number != std::floor(number) || number < lowest || number > highest)
          violated(where + " holds " + std::to_string(number) + ", which its type cannot carry");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench bench;
  hart::ValueStore& values = bench.session.values();
  values = bench.powered_up;
  sim::ManualClock clock;
  sim::Device device(*bench.definitions, values, clock);
  hart::FrameDecoder decoder;

  auto answer_all = [&] {
    while (auto next = decoder.next()) {
      device.get(L"flow_value");  // the device's own values brought up to now, as answering does first
      const hart::ValueStore before = values;
      if (auto* frame = std::get_if<hart::Frame>(&*next)) {
        auto answer = device.answer(*frame);
        if (!answer.reply) {  // a request the device ignores changes nothing either
          check_unchanged(before, values, frame->command, -1);
          continue;
        }
        const int code = answer.reply->response_code();
        if (hart::is_error_code(code) || (code & hart::kCommError))
          check_unchanged(before, values, frame->command, code);
        check_in_type(bench, values, frame->command);
      } else {
        auto answer = device.answer_damaged(std::get<hart::FrameError>(*next));
        check_unchanged(before, values, -1, answer.reply ? answer.reply->response_code() : -1);
      }
    }
  };

  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t how = data[at];
    if (how & 0x80) {
      const std::size_t count = std::min<std::size_t>(data[at + 1], size - at - 2);
      decoder.feed(hart::ByteView(data + at + 2, count));
      at += 2 + count;
    } else {
      if (at + 3 > size) break;
      hart::Frame request;
      request.command = data[at + 1];
      const std::size_t count = std::min<std::size_t>(data[at + 2], size - at - 3);
      request.counted.assign(data + at + 3, data + at + 3 + count);
      at += 3 + count;
      switch (how & 3) {
        case 2: request.address = hart::Address::polling(how >> 2); break;
        case 3: request.address = hart::Address::unique(0, 0, 0); break;
        default: request.address = device.unique_address(); clock.advance(sim::Seconds(0.1 * (how >> 2)));
      }
      decoder.feed(hart::encode_frame(request, 5));
    }
    answer_all();
  }
  return 0;
}
