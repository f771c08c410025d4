/*
 * Carries out the steps of a method body against the host's method runtime. A body first declares
 * its locals, which the frame owns and lists, then obtains the runtime that the later operations
 * go through. Prompts hand the listed locals to the runtime before asking; device and display
 * operations skip that step. Both kinds finish in abort_check, which may dispatch the abort
 * methods and throw BodyEnded. run_body builds the frame and catches that exception, so its caller
 * sees the same return as after a normal end.
 */
#include "methods/frame.h"

#include <stdexcept>

namespace component::methods {

WText PromptText::read() const {
  if (const auto* literal = std::get_if<WText>(&text_)) return *literal;
  return std::get<CharArray>(text_)->Text();
}

Frame::Frame(BodyCall call) : call_(std::move(call)) {}

CharArray Frame::char_array(const wchar_t* name, std::int32_t size) {
  auto array = platform::create<host::IMethodCharArray>();
  array->Size(size);
  host::LocalRef local;
  local.char_array = array;
  locals_.emplace_back(name, local);
  return array;
}

std::int32_t& Frame::integer(const wchar_t* name, std::int32_t initial) {
  // A deque keeps references to its elements valid while it grows at the end. A vector could move
  // them and leave both the body's reference and the pointer in locals_ dangling.
  std::int32_t& value = integers_.emplace_back(initial);
  host::LocalRef local;
  local.integer = &value;
  locals_.emplace_back(name, local);
  return value;
}

Ids& Frame::identifiers(const wchar_t* name, std::size_t count) {
  // Constructs count elements of value 0, not a list holding the two values count and 0.
  Ids& ids = identifier_arrays_.emplace_back(count, 0);
  host::LocalRef local;
  local.identifiers = &ids;
  locals_.emplace_back(name, local);
  return ids;
}

host::IMethodRuntime& Frame::obtain_runtime() {
  runtime_ = call_.model->CreateMethodRuntime(call_.context, WText(call_.name));
  if (!runtime_) {
    throw host::HostError(host::kNotFound, L"IComponentModel.CreateMethodRuntime", L"no method runtime");
  }
  return *runtime_;
}

host::IMethodRuntime& Frame::runtime() {
  if (!runtime_) throw std::logic_error("method body used the runtime before obtaining it");
  return *runtime_;
}

void Frame::store(const CharArray& display, const WText& multi_language_text) {
  display->SetText(runtime().LanguageText(multi_language_text));
}

void Frame::hand_over_locals() {
  auto map = platform::create<host::IValueCollection>();
  for (const auto& [name, local] : locals_) map->Add(name, local);
  runtime().SetLocals(map);
}

void Frame::before_prompt() {
  if (!locals_.empty()) hand_over_locals();
}

std::int32_t Frame::acknowledge(const PromptText& prompt, const Ids* ids) {
  before_prompt();
  auto result = runtime().Acknowledge(prompt.read(), ids);
  abort_check();
  return result;
}

void Frame::delay(std::int32_t seconds, const PromptText& prompt, const Ids* ids) {
  before_prompt();
  runtime().Delay(seconds, prompt.read(), ids);
  abort_check();
}

std::int32_t Frame::select_from_list(const PromptText& prompt, const Ids* ids, const PromptText& options) {
  before_prompt();
  // Both texts are read into variables first because C++ leaves the evaluation order of call
  // arguments open; this way the prompt is read before the options.
  WText text = prompt.read();
  WText choices = options.read();
  auto choice = runtime().SelectFromList(text, ids, choices);
  abort_check();
  return choice;
}

std::int32_t Frame::get_dev_var_value(const PromptText& prompt, const Ids* ids, const WText& variable) {
  before_prompt();
  auto result = runtime().GetDevVarValue(prompt.read(), ids, variable);
  abort_check();
  return result;
}

std::int32_t Frame::send(std::int32_t command, const CharArray& status) {
  auto result = runtime().Send(command, status);
  abort_check();
  return result;
}

std::int32_t Frame::send_command(std::int32_t command) {
  auto result = runtime().SendCommand(command);
  abort_check();
  return result;
}

std::int32_t Frame::get_more_status(const CharArray& status, const CharArray& more_status) {
  auto result = runtime().GetMoreStatus(status, more_status);
  abort_check();
  return result;
}

void Frame::display_response_status(std::int32_t command, std::uint8_t response_code) {
  runtime().DisplayResponseStatus(command, response_code);
  abort_check();
}

void Frame::display_xmtr_status(const WText& variable, std::int32_t bit) {
  runtime().DisplayXmtrStatus(variable, bit);
  abort_check();
}

std::int16_t Frame::variable_id(const WText& variable) {
  auto id = runtime().VariableId(variable);
  abort_check();
  return id;
}

// In a body running as an abort method the check does not throw, so this returns and the caller's
// next statement runs.
void Frame::process_abort() {
  runtime().ProcessAbort();
  abort_check();
}

void Frame::abort_check() {
  if (!host::from_vbool(runtime().Aborted()) || call_.in_abort) return;
  auto abort_methods = runtime().AbortMethods();
  // A null list counts as empty. The count is taken once, so entries added while the loop runs are
  // not visited.
  const std::int32_t count = abort_methods ? abort_methods->Count() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    WText name = abort_methods->Item(i)->Name();
    // A new flag for each round: dispatch takes it by non-const reference, so a write to it cannot
    // reach the next abort method.
    VBool in_abort = host::kTrue;
    call_.dispatch(name, call_.kernel, call_.model, call_.context, in_abort);
  }
  throw BodyEnded{};
}

namespace {

// The common-practice description source that states the analog value of the primary variable.
constexpr std::wstring_view kAnalogValueSource = LR"(00\\03\\0702\\CMN7_2.DDL)";

}  // namespace

// Walks from the array to element 1, its collection, the member and the variable behind it. A
// missing array or element returns without a log line; later failures log first. With 435, 63, 69,
// as leave_fixed_current_mode passes, an element that is no collection is logged at column 63 and
// a member problem at column 69.
WText Frame::analog_value_name(int line, int element_column, int member_column) {
  const Kernel& k = call_.kernel;
  auto array = k->Array(make_ref(L"dynamic_variables", host::kArrayRef));
  if (!array) return kNothing;
  auto element = k->ArrayElement(array, Variant(std::int16_t{1}));
  if (!element) return kNothing;

  auto element_ref = element->Reference();
  if (!element_ref || element_ref->Kind() != host::kCollectionRef) {
    log_diagnostic(call_.model, {kAnalogValueSource, line, element_column}, L"reference must evaluate to collections");
    return kNothing;
  }
  auto member = k->CollectionMember(element->AsCollection(), L"ANALOG_VALUE");
  if (!member) {
    log_diagnostic(call_.model, {kAnalogValueSource, line, member_column}, kReferenceIsNothing);
    return kNothing;
  }
  auto member_ref = member->Reference();
  if (!member_ref || member_ref->Kind() != host::kVariableRef) {
    log_diagnostic(call_.model, {kAnalogValueSource, line, member_column}, L"reference must evaluate to Variable");
    return kNothing;
  }
  // The name of the variable that the member refers to, which is what the runtime's assignments
  // need, not the member name ANALOG_VALUE.
  return member_ref->Name();
}

void run_body(Body body, BodyCall call) {
  Frame frame(std::move(call));
  try {
    body(frame);
  } catch (const BodyEnded&) {
    // The abort methods have run; the body ends here.
  }
}

}  // namespace component::methods
