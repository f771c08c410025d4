#include "bench/whole_device_upload.h"

#include <optional>

#include "hart/universal_commands.h"
#include "qirhart/text.h"

namespace qirbench {
namespace {

// The request's index variable, when every item of the request is an index; nothing when the request
// carries anything else (a tag to look for, a value to write). An empty request has no index either.
struct ReadShape {
  bool readable = false;
  std::optional<std::wstring> index;
};

ReadShape read_shape(const hart::CommandDef& command) {
  if (command.operation != hart::Operation::Read) return {};
  ReadShape shape{true, std::nullopt};
  for (const auto& item : command.request) {
    if (item.constant || !item.index || item.variable.empty()) return {};
    shape.index = item.variable;
  }
  return shape;
}

}  // namespace

UploadResult upload(hart::HartChannel& channel, hart::Definitions& definitions, hart::ValueStore& values) {
  UploadResult result;
  auto read = [&](int number, const std::string& what) {
    ++result.sent;
    bool answered = false;
    try {
      answered = channel.send(number, values).answered;
    } catch (const std::exception&) {
      answered = false;  // a request the values cannot build: nothing to read there
    }
    if (!answered) result.unanswered.push_back(what);
    return answered;
  };

  for (int number : definitions.command_numbers()) {
    if (number == hart::kReadUniqueIdentifier) continue;  // read when the session checked the identity
    auto command = definitions.command(number, values);
    if (!command) continue;
    const ReadShape shape = read_shape(*command);
    if (!shape.readable) continue;
    if (!shape.index) {
      read(number, "command " + std::to_string(number));
      continue;
    }
    auto index = definitions.variable(*shape.index, values);
    if (!index) continue;
    const bool held = values.contains(*shape.index);
    const host::Variant kept = values.get(*shape.index);
    for (const auto& [value, text] : index->entries) {
      values.set(*shape.index, value);
      read(number, "command " + std::to_string(number) + " (" + qirhart::utf8(*shape.index) + " " +
                       std::to_string(value) + ")");
    }
    if (held) {
      values.set(*shape.index, kept);
    } else {
      values.erase(*shape.index);
    }
  }
  return result;
}

}  // namespace qirbench
