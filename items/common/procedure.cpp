/*
 * Small host-call steps that the item kinds share: building a reference, reading a variable's
 * current value and writing a diagnostic line to the host log. Reading a value goes through
 * make_ref and then asks the kernel, while logging formats the position and text first and hands
 * the finished line to the model's logger. Nothing is cached between calls, so a caller that reads
 * twice may see two different values.
 */
#include "items/common/procedure.h"

#include <cwchar>

namespace component {

Ptr<host::IItemRef> make_ref(std::wstring_view name, host::RefKind kind) {
  auto ref = platform::create<host::IItemRef>();
  ref->Set(WText(name), kind);
  return ref;
}

Variant current_value(const Kernel& kernel, std::wstring_view variable) {
  auto found = kernel->Variable(make_ref(variable, host::kVariableRef));
  // The kernel reports an unknown variable by an empty pointer. Throwing here keeps Value() from
  // being called on nothing, and the name in the message tells which variable was missing.
  if (!found) {
    throw host::HostError(host::kNotFound, L"IKernel.Variable", L"no such variable: " + WText(variable));
  }
  return found->Value();
}

WText diagnostic_line(const SourcePosition& at, std::wstring_view text) {
  wchar_t numbers[32];
  // Position 1964, 32 becomes ":1964, 32: " and position 7, 5 becomes ":   7,  5: ". The widths
  // are minimums, so larger numbers lengthen the text. Two 32-bit integers of up to 11 characters
  // each, the four fixed characters and the terminator need 27 places, which fits the 32 of the
  // buffer.
  std::swprintf(numbers, 32, L":%4d,%3d: ", at.line, at.column);
  return WText(at.file) + numbers + WText(text);
}

void log_diagnostic(const Model& model, const SourcePosition& at, std::wstring_view text) {
  model->Logger()->Write(diagnostic_line(at, text));
}

}  // namespace component
