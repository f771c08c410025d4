// The component's command and variable definitions, as a session computes them: each request runs the
// component's attribute procedures on the session's registered objects and reads the result.
#pragma once

#include <map>
#include <mutex>

#include "hart/definitions.h"
#include "qirhart/session.h"

namespace qirhart {

class SessionDefinitions : public hart::Definitions {
 public:
  // `session` must be initialised.
  explicit SessionDefinitions(Session& session);

  std::optional<hart::CommandDef> command(int number, const hart::ValueStore& values) override;
  std::optional<hart::VariableDef> variable(const std::wstring& name, const hart::ValueStore& values) override;
  std::vector<int> command_numbers() override;

  Session& session() { return session_; }

 private:
  hart::CommandDef read_command(const std::wstring& name);

  Session& session_;
  std::map<int, std::wstring> names_;      // command number to name
  std::map<int, hart::CommandDef> fixed_;  // layouts that no INDEX item makes depend on values
  std::recursive_mutex mutex_;
};

// The variable as the session computes it from its own values; nothing for an unknown name.
std::optional<hart::VariableDef> variable_definition(Session& session, const std::wstring& name);

// The default-language segment of a multi-language text.
std::wstring default_text(const std::wstring& text);

}  // namespace qirhart
