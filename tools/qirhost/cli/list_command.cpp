// qirhost list [variables|methods|menus|commands]: the component's items by name, with their labels, and
// for variables their type and unit, so that an engineer finds the name to read, write, show or run.
#include <fmt/format.h>

#include <iostream>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/item_description.h"
#include "tools/qirhost/engine/item_lookup.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {
namespace {

// Turns the chosen items of a session into JSON entries and prints either that array or one text
// line made from each entry, so both forms carry the same facts. The language and the kind word
// are checked before the session is opened. Which keys an entry has depends on its kind, and
// listed_line decides by those keys what to print, so listed_item and listed_line have to change
// together.
struct ListOptions {
  std::string what = "all";
  bool json = false;
  std::string language = "en";
};

// The map serves as the check of the word and as the order of the output: its keys are sorted, so
// "all" lists commands, menus, methods and then variables.
const std::map<std::string, std::int16_t> kListedKinds = {{"variables", host::kVariableRef},
                                                          {"methods", host::kMethodRef},
                                                          {"menus", host::kMenuRef},
                                                          {"commands", host::kCommandRef}};

// Name and kind are set for each item, the other keys by kind. A state that could not be had does
// not drop the item; its label is then asked for with no text, and its number is null.
Json listed_item(qirhart::Session& host, hart::Definitions& definitions, ValueDisplay& display,
                 const qirhart::Session::Item& item, const std::string& language) {
  Json entry{{"name", qirhart::utf8(item.name)}, {"kind", kind_word(item.kind)}};
  switch (item.kind) {
    case host::kVariableRef: {
      auto state = qirhart::computed_state<qirhart::VariableState>(host, item.name, item.kind);
      entry["label"] = text_in(state ? state->label : std::nullopt, language);
      auto def = definitions.variable(item.name, host.values());
      // A variable without a definition is still listed, with "unknown" as its type.
      entry["type"] = def ? type_name(def->type.kind) : "unknown";
      const std::string unit = display.unit(item.name, host.values());
      // The key is set even without a unit, as null: listed_line reads it for each entry that has
      // a type, and a constant JSON object must not be indexed by a key it lacks.
      entry["unit"] = unit.empty() ? Json() : Json(unit);
      break;
    }
    case host::kMethodRef: {
      auto state = qirhart::computed_state<qirhart::MethodState>(host, item.name, item.kind);
      entry["label"] = text_in(state ? state->label : std::nullopt, language);
      break;
    }
    case host::kMenuRef: {
      auto state = qirhart::computed_state<qirhart::MenuState>(host, item.name, item.kind);
      entry["label"] = text_in(state ? state->label : std::nullopt, language);
      break;
    }
    case host::kCommandRef: {
      auto state = qirhart::computed_state<qirhart::CommandState>(host, item.name, item.kind);
      entry["number"] = state && state->number ? Json(*state->number) : Json();
      break;
    }
    default: break;
  }
  return entry;
}

std::string listed_line(const Json& entry) {
  // The widths are minimums that line up the columns; a name longer than 36 characters is not cut
  // but pushes the rest of its line to the right.
  std::string line = fmt::format("{:<36} {:<9}", entry["name"].get<std::string>(), entry["kind"].get<std::string>());
  if (entry.contains("number") && !entry["number"].is_null()) line += " " + entry["number"].dump();
  if (entry.contains("label")) line += " " + entry["label"].get<std::string>();
  if (entry.contains("type")) {
    // A variable with neither definition nor unit ends in "(unknown)"; with the unit m/s it would
    // end in "(unknown, m/s)".
    line += "  (" + entry["type"].get<std::string>();
    if (!entry["unit"].is_null()) line += ", " + entry["unit"].get<std::string>();
    line += ")";
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

int list_items(const HostOptions& globals, const ListOptions& options) {
  // Refused here, a wrong language costs no loading of the component.
  check_language(options.language);
  // No value stands for all kinds.
  std::optional<std::int16_t> kind;
  if (options.what != "all") {
    auto it = kListedKinds.find(options.what);
    if (it == kListedKinds.end())
      throw BadInput("list what? " + options.what + " (variables, methods, menus, commands or all)");
    kind = it->second;
  }
  auto host = open_session(globals);
  // Definitions and display are built on the session and declared after it, so they are destroyed
  // before it.
  qirhart::SessionDefinitions definitions(*host);
  ValueDisplay display(*host, definitions);
  // Made an array from the start, so that a listing without items prints as [] and not as null.
  Json listing = Json::array();
  for (const auto& [word, listed_kind] : kListedKinds) {
    if (kind && *kind != listed_kind) continue;
    std::vector<const qirhart::Session::Item*> items;
    for (const auto& item : host->items())
      if (item.kind == listed_kind) items.push_back(&item);
    // Sorting is by name within one kind; the pointers spare copying the items and leave the
    // session's own order alone.
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->name < b->name; });
    for (const auto* item : items) listing.push_back(listed_item(*host, definitions, display, *item, options.language));
  }
  if (options.json) {
    std::cout << listing.dump(1) << "\n";
  } else {
    for (const auto& entry : listing) std::cout << listed_line(entry) << "\n";
  }
  return 0;
}

const SubcommandRegistrar list_registrar(
    "list", "list the component's variables, methods, menus or commands with their labels",
    [](CLI::App& command, const HostOptions& globals) -> Action {
      auto options = std::make_shared<ListOptions>();
      command.add_option("WHAT", options->what, "variables, methods, menus, commands or all (default)");
      command.add_flag("--json", options->json, "print one JSON array of the items");
      add_language_option(command, options->language, "language of the labels");
      return [&globals, options] { return list_items(globals, *options); };
    });

}  // namespace
}  // namespace qirhost
