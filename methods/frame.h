// The execution frame every method body runs in.
//
// A body is a function over a Frame and reads like its step list:
//
//   void return_to_normal(Frame& f) {
//     auto disp_string1 = f.char_array(L"disp_string1", 60);   // locals, in the order of the locals map
//     auto& slen1 = f.integer(L"slen1");
//     f.obtain_runtime();
//     slen1 = 60;
//     f.store(disp_string1, kF2);                               // LanguageText into the display array
//     f.acknowledge(disp_string1);                               // SetLocals, Acknowledge, abort check
//   }
//
// Locals. Declare every local in the order of the body's locals map, before obtain_runtime: character
// arrays are created and sized at their declaration (so they come before the runtime, in declaration
// order), integers and identifier arrays live in the frame and are reached by reference.
//
// Prompts. The four text prompts (acknowledge, delay, select_from_list, get_dev_var_value) first hand the
// locals map over (SetLocals with a new map of every local, in declaration order) when the body has
// locals, then read their texts (a literal, or IMethodCharArray.Text of a display array), then prompt.
// Storing a text into a display array (`store`) is a separate step, since some bodies do other things
// between storing and prompting.
//
// Abort checks. Every runtime operation that may involve the user or the device has a frame helper that
// makes the call and then the abort check: acknowledge, delay, select_from_list, get_dev_var_value, send,
// send_command, get_more_status, display_response_status, display_xmtr_status, variable_id and
// process_abort. Every other operation (assignments, abort-list changes, handling settings, IntValue,
// LastResult, SaveValues) is called on `runtime()` directly and is never followed by a check.
//
// Ending a body. When a check finds the method aborted and the body is not itself running as an abort
// method, the frame runs the abort methods (each through the data model's dispatch, InAbort true, in the
// order of the runtime's abort list) and then throws BodyEnded, which unwinds the body to run_body. A body
// therefore never tests for the end itself; it ends by returning or by a check that fired. A body that
// runs as an abort method never ends at a check. Errors raised by host operations pass through unchanged.
#pragma once

#include <deque>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "items/common/procedures.h"

namespace component::methods {

using CharArray = Ptr<host::IMethodCharArray>;
using Ids = std::vector<std::int32_t>;

// How one method runs another's body: the data model's dispatch by name.
using Dispatch = void (*)(std::wstring_view name, const Kernel&, const Model&, const Ptr<host::IObject>& context,
                          VBool& in_abort);

// What the data model hands to a body.
struct BodyCall {
  std::wstring_view name;
  Kernel kernel;
  Model model;
  Ptr<host::IObject> context;  // the host's execution context, handed on unchanged
  bool in_abort = false;
  Dispatch dispatch = &execute_method_body;
};

// Unwinds a body whose abort check fired; caught by run_body only.
struct BodyEnded {};

// A prompt's text: a literal, or the text of a display array read when the prompt is made.
class PromptText {
 public:
  PromptText(const wchar_t* literal) : text_(WText(literal)) {}
  PromptText(WText literal) : text_(std::move(literal)) {}
  PromptText(const CharArray& display) : text_(display) {}
  WText read() const;

 private:
  std::variant<WText, CharArray> text_;
};

class Frame {
 public:
  explicit Frame(BodyCall call);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Frame step 1 (declarations).
  CharArray char_array(const wchar_t* name, std::int32_t size);
  std::int32_t& integer(const wchar_t* name, std::int32_t initial = 0);
  Ids& identifiers(const wchar_t* name, std::size_t count);

  // Frame step 2: IComponentModel.CreateMethodRuntime(context, name).
  host::IMethodRuntime& obtain_runtime();
  // The runtime, for the operations that are not followed by an abort check.
  host::IMethodRuntime& runtime();

  // LanguageText of the text, stored into the display array with SetText.
  void store(const CharArray& display, const WText& multi_language_text);
  // SetLocals with a new map of every local, in declaration order.
  void hand_over_locals();

  // Runtime operations followed by the abort check. `ids` nullptr passes 0 (no variables).
  std::int32_t acknowledge(const PromptText& prompt, const Ids* ids = nullptr);
  void delay(std::int32_t seconds, const PromptText& prompt, const Ids* ids = nullptr);
  std::int32_t select_from_list(const PromptText& prompt, const Ids* ids, const PromptText& options);
  std::int32_t get_dev_var_value(const PromptText& prompt, const Ids* ids, const WText& variable);
  std::int32_t send(std::int32_t command, const CharArray& status);
  std::int32_t send_command(std::int32_t command);
  std::int32_t get_more_status(const CharArray& status, const CharArray& more_status);
  void display_response_status(std::int32_t command, std::uint8_t response_code);
  void display_xmtr_status(const WText& variable, std::int32_t bit);
  std::int16_t variable_id(const WText& variable);
  void process_abort();

  // The abort check on its own (the helpers above call it).
  void abort_check();

  // The name of the analog-value variable of the primary variable (member ANALOG_VALUE of element 1 of
  // dynamic_variables), resolved now; "!Nothing!" when it cannot be resolved, with a log line at the
  // given source position where the description asks for one.
  WText analog_value_name(int line, int element_column, int member_column);

  bool in_abort() const { return call_.in_abort; }
  const Kernel& kernel() const { return call_.kernel; }
  const Model& model() const { return call_.model; }

 private:
  void before_prompt();

  BodyCall call_;
  Ptr<host::IMethodRuntime> runtime_;
  std::deque<std::int32_t> integers_;
  std::deque<Ids> identifier_arrays_;
  std::vector<std::pair<const wchar_t*, host::LocalRef>> locals_;
};

using Body = void (*)(Frame&);

// Runs a body in a new frame; an abort check that ends the body returns here.
void run_body(Body body, BodyCall call);

// The text the runtime receives for an unresolvable variable name.
inline constexpr const wchar_t* kNothing = L"!Nothing!";

}  // namespace component::methods
