// What every item procedure receives, and small host-call steps shared by the item kinds.
#pragma once

#include <string_view>

#include "host/all.h"
#include "platform/create.h"

namespace component {

using host::Ptr;
using host::Variant;
using host::VBool;
using host::WText;
using Kernel = Ptr<host::IKernel>;
using Model = Ptr<host::IComponentModel>;

// A new host reference set to (name, kind).
Ptr<host::IItemRef> make_ref(std::wstring_view name, host::RefKind kind);

// The current value of a variable, read afresh: a new reference, IKernel.Variable, IVariable.Value.
// A variable the host cannot supply ends the request with a HostError.
Variant current_value(const Kernel& kernel, std::wstring_view variable);

// A position in the description source, as diagnostic log lines name it.
struct SourcePosition {
  std::wstring_view file;  // for example L"00\\\\02\\\\0501\\\\UNIV5.DDL"
  int line;
  int column;
};

// "<file>:<line right-aligned in 4>,<column right-aligned in 3>: <text>", written to the host log.
WText diagnostic_line(const SourcePosition& at, std::wstring_view text);
void log_diagnostic(const Model& model, const SourcePosition& at, std::wstring_view text);

// The diagnostic of a reference that resolves to no item.
inline constexpr std::wstring_view kReferenceIsNothing = L"reference evaluates to Nothing";

}  // namespace component
