// The data model's compute operations by name, as `qirhost trace` runs them: on the registered object
// of the named item, or on a fresh object of the operation's kind for a name not registered in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qirhart/session.h"

namespace qirhart {

struct ComputeOperation {
  std::string_view name;
  // The item kind the operation computes; none for edit displays and write-as-one relations, which the
  // host has no item objects for.
  std::optional<std::int16_t> kind;
  void (*run)(Session& session, const host::WText& item, const host::Ptr<host::IObject>& object);
};

const std::vector<ComputeOperation>& compute_operations();
const ComputeOperation* find_operation(std::string_view name);

// A new, empty host object of the item kind (an empty Ptr for a kind without one).
host::Ptr<host::IObject> fresh_item_object(const Session& session, std::optional<std::int16_t> kind);

struct TraceResult {
  std::vector<std::string> calls;
  std::optional<std::string> error;  // the operation failed with this error after `calls`
};

// Computes the item as a dump would (so that what it reads is computed), then runs the operation once
// with the recorder on and answers the calls the component made.
TraceResult trace_operation(Session& session, const ComputeOperation& operation, const host::WText& item);

}  // namespace qirhart
