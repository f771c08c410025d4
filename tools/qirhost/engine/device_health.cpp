/*
 * Turns the device's status bytes into a list of set bits and one overall verdict, for display or
 * as JSON. device_health matches each byte against the bit table the component computes for that
 * variable, copies the text, classes and outputs of the set bits, and has judged derive the
 * verdict from them. The English class names tie these two steps together: class_name writes them
 * and has_class compares them. status_display_json lets read_status fetch missing values first and
 * then hands over to held_status_display_json, which builds the object from what is already held.
 */
#include "tools/qirhost/engine/device_health.h"

#include <algorithm>
#include <utility>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/read_plan.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {
namespace {

constexpr int kMalfunction = 0x80;

// The status class flags the component writes, by index.
const char* class_name(std::int16_t index) {
  // judged compares these strings literally, so a word changed here must change there too, or the
  // bit silently stops counting towards the verdict. An index without a case, such as 1, becomes
  // "?" and has no influence on the verdict.
  switch (index) {
    case 0: return "Hardware";
    case 2: return "Process";
    case 3: return "Mode";
    case 5: return "Misc";
    case 7: return "State";
    case 9: return "Correctable";
    case 10: return "Uncorrectable";
    case 12: return "Detail";
    case 13: return "More";
    case 15: return "IgnoreInTemporaryMaster";
    default: return "?";
  }
}

const char* output_kind(std::optional<std::int16_t> kind) {
  // A missing kind takes the value -1, which has no case, and so ends as plain "output", just like
  // an unlisted number such as 1.
  switch (kind.value_or(-1)) {
    case 0: return "dynamic variable";
    case 2: return "analog output";
    case 3: return "all outputs";
    default: return "output";
  }
}

bool has_class(const StatusBitShown& bit, const char* name) {
  return std::find(bit.classes.begin(), bit.classes.end(), name) != bit.classes.end();
}

Verdict judged(const std::vector<StatusByte>& bytes) {
  Verdict verdict = Verdict::kOk;
  // std::max compares the enumerators by position, so Verdict must stay ordered from mildest to
  // most severe. The verdict can only rise: a Mode bit gives kCheckFunction, a Hardware bit after
  // it kMaintenanceRequired, and a later State bit changes nothing.
  auto at_least = [&](Verdict v) { verdict = std::max(verdict, v); };
  for (const auto& byte : bytes) {
    // Tested on the raw value, so a malfunction counts even when the component supplies no bit
    // table and set_bits is empty.
    if (byte.variable == "device_status" && byte.value && (*byte.value & kMalfunction)) at_least(Verdict::kFailure);
    for (const auto& bit : byte.set_bits) {
      const bool bad = std::any_of(bit.outputs.begin(), bit.outputs.end(), [](const auto& o) { return o.bad; });
      const bool manual = std::any_of(bit.outputs.begin(), bit.outputs.end(), [](const auto& o) { return o.manual; });
      // The three tests do not exclude each other: a bit of classes Mode and Correctable passes
      // the last two, and at_least keeps kMaintenanceRequired.
      if (bad || has_class(bit, "Uncorrectable")) at_least(Verdict::kFailure);
      if (has_class(bit, "Hardware") || has_class(bit, "Correctable")) at_least(Verdict::kMaintenanceRequired);
      if (has_class(bit, "Mode") || has_class(bit, "State") || manual) at_least(Verdict::kCheckFunction);
    }
  }
  return verdict;
}

}  // namespace

std::string verdict_text(Verdict verdict, const std::string& language) {
  switch (verdict) {
    case Verdict::kCheckFunction: return say(Phrase::kVerdictCheckFunction, language);
    case Verdict::kMaintenanceRequired: return say(Phrase::kVerdictMaintenanceRequired, language);
    case Verdict::kFailure: return say(Phrase::kVerdictFailure, language);
    case Verdict::kOk: break;
  }
  return say(Phrase::kVerdictOk, language);
}

std::string output_kind_text(const std::string& kind, const std::string& language) {
  const std::pair<const char*, Phrase> kinds[] = {{"dynamic variable", Phrase::kDynamicVariable},
                                                   {"analog output", Phrase::kAnalogOutput},
                                                   {"all outputs", Phrase::kAllOutputs}};
  // The match is on the exact English words output_kind produces; any other text, its plain
  // "output" included, gets the general phrase.
  for (const auto& [english, phrase] : kinds)
    if (kind == english) return say(phrase, language);
  return say(Phrase::kOutput, language);
}

const std::vector<const wchar_t*>& status_variables() {
  // device_status has to stay first, because read_status skips the first entry. The list is static
  // so that the returned reference stays valid.
  static const std::vector<const wchar_t*> names = {L"device_status", L"xmtr_specific_status_0",
                                                    L"xmtr_specific_status_1", L"xmtr_specific_status_2",
                                                    L"xmtr_specific_status_3"};
  return names;
}

DeviceHealth device_health(qirhart::Session& host, const std::string& language) {
  return device_health(host, language, host.values());
}

DeviceHealth device_health(qirhart::Session& host, const std::string& language, const hart::ValueStore& bytes) {
  DeviceHealth health;
  for (const wchar_t* name : status_variables()) {
    StatusByte byte{qirhart::utf8(name), std::nullopt, {}};
    const host::Variant value = bytes.get(name);
    if (host::is_number(value)) byte.value = static_cast<int>(host::to_double(value));
    auto state = qirhart::computed_state<qirhart::VariableState>(host, name, host::kVariableRef);
    // A byte without a value, or whose variable has no type, is still listed, only with no set
    // bits.
    if (byte.value && state && state->type) {
      for (const auto& entry : state->type->bits) {
        // An entry is shown when it shares a bit with the byte: for a value of 0x82 the entry 0x80
        // gives 0x80 and is kept, while 0x40 gives 0 and is skipped, as is an entry without a
        // value.
        if (!entry.value || !(*byte.value & *entry.value)) continue;
        StatusBitShown bit{*entry.value, text_in(entry.description, language), {}, {}};
        if (entry.status_class) {
          for (std::int16_t flag : entry.status_class->flags) bit.classes.push_back(class_name(flag));
          for (const auto& output : entry.status_class->output_classes)
            bit.outputs.push_back({output_kind(output.kind), output.manual, output.bad});
        }
        byte.set_bits.push_back(std::move(bit));
      }
    }
    health.bytes.push_back(std::move(byte));
  }
  health.verdict = judged(health.bytes);
  return health;
}

void read_status(DeviceSession& device, VariableAccess& access) {
  std::vector<std::wstring> wanted(status_variables().begin() + 1, status_variables().end());
  wanted.push_back(L"write_protect");
  // This fills gaps and does not refresh: a value already held causes no command here.
  std::erase_if(wanted, [&](const std::wstring& name) { return device.values().contains(name); });
  const ReadPlan plan = plan_reads(device.definitions(), device.values(), wanted);
  for (const auto& read : plan.reads) access.send(Route{read.command, read.index_variable, read.index});
}

Json health_json(const DeviceHealth& health) {
  Json bytes = Json::array();
  for (const auto& byte : health.bytes) {
    Json bits = Json::array();
    for (const auto& bit : byte.set_bits) {
      Json outputs = Json::array();
      for (const auto& o : bit.outputs) outputs.push_back({{"kind", o.kind}, {"manual", o.manual}, {"bad", o.bad}});
      bits.push_back({{"bit", bit.bit}, {"text", bit.text}, {"classes", bit.classes}, {"outputs", outputs}});
    }
    // A byte the host does not hold is written as null, which keeps it apart from a byte that
    // reads 0.
    bytes.push_back({{"variable", byte.variable}, {"value", byte.value ? Json(*byte.value) : Json()}, {"set", bits}});
  }
  // No language is passed, so the verdict is English, while the bit texts keep the language
  // device_health was given.
  return {{"verdict", verdict_text(health.verdict)}, {"status", bytes}};
}

Json status_display_json(DeviceSession& device, const std::string& language) {
  VariableAccess access(device);
  read_status(device, access);
  return held_status_display_json(device, language, device.values());
}

Json held_status_display_json(DeviceSession& device, const std::string& language, const hart::ValueStore& bytes) {
  ValueDisplay display(device);
  Json out = health_json(device_health(device.host(), language, bytes));
  // These two come from the session's values, not from `bytes`, so they can be of another moment
  // than the status bytes.
  out["header_status"] = display.text(L"header_status", device.values().get(L"header_status"));
  out["write_protect"] = display.text(L"write_protect", device.values().get(L"write_protect"));
  return out;
}

}  // namespace qirhost
