// Method items, method-local character arrays and the method runtime that bodies call.
#pragma once

#include <vector>

#include "host/items.h"

// Host interfaces cross library boundaries: their type information stays visible from every library.
#pragma GCC visibility push(default)

namespace host {

class IMethodClass : public IObject {
 public:
  virtual void Flag(std::int16_t index, VBool value) = 0;  // 11 flags, 0..10
};

class IMethod : public IObject {
 public:
  static constexpr const char* kClassName = "Method";
  virtual void Init(const Ptr<IItemRef>& ref) = 0;
  virtual Ptr<IItem> AsItem() = 0;
  virtual void Label(const WText& text) = 0;
  virtual void Help(const WText& text) = 0;
  virtual Ptr<IMethodClass> Class() = 0;
  virtual void SetValidity(VBool valid) = 0;
  virtual VBool Validity() = 0;
};

// A method-local character array of a declared size. Bytes hold 8-bit characters; SetText stores the
// text truncated to the size.
class IMethodCharArray : public IObject {
 public:
  static constexpr const char* kClassName = "MethodCharArray";
  virtual void Size(std::int32_t size) = 0;
  virtual WText Text() = 0;
  virtual void SetText(const WText& text) = 0;
  virtual std::uint8_t Element(std::int32_t index) = 0;  // from 0
};

// Variable identifiers handed to a prompt: nullptr stands for the integer 0 (no variables), otherwise the
// body's identifier array, whose element 0 names the variable that "%0" shows.
using VarIds = const std::vector<std::int32_t>*;

// What IMethodRuntime.LastResult answers about the last command sent.
inline constexpr std::int32_t kLastResultAnswered = 0;
inline constexpr std::int32_t kLastResultNotBuilt = -2;  // the request could not be built (a value missing)
inline constexpr std::int32_t kLastResultNoAnswer = -3;  // the device did not answer

// The host's method service for one run of one body.
class IMethodRuntime : public IObject {
 public:
  virtual WText LanguageText(const WText& multi_language_text) = 0;
  virtual void SetLocals(const Ptr<IValueCollection>& locals) = 0;

  virtual std::int32_t Acknowledge(const WText& prompt, VarIds ids) = 0;
  virtual void Delay(std::int32_t seconds, const WText& prompt, VarIds ids) = 0;
  virtual std::int32_t SelectFromList(const WText& prompt, VarIds ids, const WText& options) = 0;
  virtual std::int32_t GetDevVarValue(const WText& prompt, VarIds ids, const WText& variable) = 0;

  virtual std::int32_t Send(std::int32_t command, const Ptr<IMethodCharArray>& status) = 0;
  virtual std::int32_t SendCommand(std::int32_t command) = 0;
  virtual std::int32_t GetMoreStatus(const Ptr<IMethodCharArray>& status, const Ptr<IMethodCharArray>& more_status) = 0;
  virtual std::int32_t LastResult() = 0;  // one of the kLastResult codes below
  virtual void DisplayResponseStatus(std::int32_t command, std::uint8_t response_code) = 0;
  virtual void DisplayXmtrStatus(const WText& variable, std::int32_t bit) = 0;

  virtual VBool AssignFloat(const WText& variable, double value) = 0;
  virtual VBool AssignLong(const WText& variable, std::int32_t value) = 0;
  virtual VBool AssignInt(const WText& variable, std::int32_t value) = 0;
  virtual VBool AssignVariable(const WText& destination, const WText& source) = 0;
  virtual std::int16_t IntValue(const WText& variable) = 0;
  virtual std::int16_t VariableId(const WText& variable) = 0;
  virtual std::int32_t SaveValues() = 0;

  virtual VBool AddAbortMethod(const WText& method) = 0;
  virtual VBool RemoveAbortMethod(const WText& method) = 0;
  virtual Ptr<IItemRefList> AbortMethods() = 0;
  virtual void ProcessAbort() = 0;
  virtual VBool Aborted() = 0;

  virtual void SetMaskedHandling(std::int32_t mask, std::int32_t action) = 0;
  virtual void SetHandling(std::int32_t action) = 0;
  virtual void SetMaskedHandlingEx(std::int32_t mask, std::int32_t action) = 0;
  virtual void SetHandlingEx(std::int32_t action) = 0;
  virtual void SetHandlingOption(std::int32_t option) = 0;
};

}  // namespace host

#pragma GCC visibility pop
