// The component's compute operations as the host calls them, by item name: any operation on any name
// (the items it registered, and names it never did), with the host holding any values. The component may
// refuse with an error; neither it nor the host may fail otherwise.
//
// Input: [operation] [name: 0x00-0x7F an item by its index, 0x80 | length: that many bytes of text]
// [name bytes], then values the host holds first, each [variable index] [form] [up to 8 bytes]: form % 6
// the empty value, a byte, a 16-bit, a 32-bit integer, a double or a text of the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/component_folder.h"
#include "qirhart/operations.h"
#include "qirhart/session.h"
#include "qirhart/text.h"

namespace {

struct Host {
  qirhart::Session session{fuzz::component_folder()};
  hart::ValueStore started;
  std::vector<host::WText> names;      // every registered item
  std::vector<host::WText> variables;  // the variables among them

  Host() {
    session.initialise();
    session.compute_all();
    started = session.values();
    for (const auto& item : session.items()) {
      names.push_back(item.name);
      if (item.kind == host::kVariableRef) variables.push_back(item.name);
    }
  }
};

host::Variant value_of(std::uint8_t form, const std::uint8_t* bytes, std::size_t count) {
  auto number = [&](auto zero) {
    decltype(zero) n = zero;
    std::memcpy(&n, bytes, std::min(count, sizeof n));
    return n;
  };
  switch (form % 6) {
    case 1: return number(std::uint8_t{});
    case 2: return number(std::int16_t{});
    case 3: return number(std::int32_t{});
    case 4: return number(double{});
    case 5: return qirhart::wide(std::string(reinterpret_cast<const char*>(bytes), count));
    default: return host::Variant{};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size < 2) return 0;
  const auto& operations = qirhart::compute_operations();
  const qirhart::ComputeOperation& operation = operations[data[0] % operations.size()];
  std::size_t at = 2;
  host::WText name;
  if (data[1] & 0x80) {
    const std::size_t length = std::min<std::size_t>(data[1] & 0x7F, size - at);
    name = qirhart::wide(std::string(reinterpret_cast<const char*>(data + at), length));
    at += length;
  } else {
    name = host.names[data[1] % host.names.size()];
  }
  hart::ValueStore& values = host.session.values();
  values = host.started;
  while (at + 2 <= size) {
    const std::wstring& variable = host.variables[data[at] % host.variables.size()];
    const std::uint8_t form = data[at + 1];
    const std::size_t count = std::min<std::size_t>(8, size - at - 2);
    values.set(variable, value_of(form, data + at + 2, count));
    at += 2 + count;
  }

  const qirhart::Session::Item* registered = operation.kind ? host.session.item(name, *operation.kind) : nullptr;
  host::Ptr<host::IObject> object =
      registered ? registered->object->as_object() : qirhart::fresh_item_object(host.session, operation.kind);
  try {
    operation.run(host.session, name, object);
  } catch (const std::exception&) {
    // refused: what the host reports
  }
  return 0;
}
