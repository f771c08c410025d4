// The component's command and variable definitions, as a session computes them: each request runs the
// component's attribute procedures on the session's registered objects and reads the result.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "hart/definitions.h"
#include "qirhart/session.h"

namespace qirhart {

class SessionDefinitions : public hart::Definitions {
 public:
  // `session` must be initialised. Variables' labels, units and entry texts come in `language` (the
  // default segment where a text has none in it).
  explicit SessionDefinitions(Session& session, std::string language = "en");

  std::optional<hart::CommandDef> command(int number, const hart::ValueStore& values) override;
  std::optional<hart::VariableDef> variable(const std::wstring& name, const hart::ValueStore& values) override;
  std::vector<int> command_numbers() override;
  std::string language() const override { return language_; }
  std::vector<hart::UnitRelationDef> unit_relations() override;

  Session& session() { return session_; }

 private:
  hart::CommandDef read_command(const std::wstring& name);

  Session& session_;
  std::string language_;
  std::map<int, std::wstring> names_;      // command number to name
  std::map<int, hart::CommandDef> fixed_;  // layouts that no INDEX item makes depend on values
  std::recursive_mutex mutex_;
};

// The variable as the session computes it from its own values, its texts in `language`; nothing for an
// unknown name.
std::optional<hart::VariableDef> variable_definition(Session& session, const std::wstring& name,
                                                     const std::string& language = "en");

// The default-language segment of a multi-language text.
std::wstring default_text(const std::wstring& text);

}  // namespace qirhart
