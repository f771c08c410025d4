/*
 * Compares two configurations and words the differences as the component would show them. The
 * printed configuration's menus, walked in a scratch session, give the comparison its variables
 * and headings; each side's values are then loaded into that session in turn to get their texts
 * and units. The scratch session's values are overwritten on the way and end as those of side B,
 * so it must not be one whose values are still needed. A missing side is first read through the
 * caller's function.
 */
#include "tools/qirhost/engine/configuration_comparison.h"

#include <set>

#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/value_display.h"

namespace qirhost {
namespace {

constexpr const wchar_t* kPrintedConfiguration = L"menu_Print_Online";

// The menus of the printed configuration that list values, depth first, each once.
class PrintedMenus : public MenuVisitor {
 public:
  // Only a reference to the language is kept, so the text must outlive the walk.
  explicit PrintedMenus(const std::string& language) : language_(language) {}

  void enter(const host::WText& name, const std::optional<host::WText>& label, int) override {
    // The size is taken before the menu is added, so it is the new menu's index. A repeated menu
    // still gets an entry, an empty one, so that leave() always has one to remove.
    open_.push_back(seen_.insert(name).second ? std::optional<std::size_t>(menus.size()) : std::nullopt);
    if (open_.back()) menus.push_back({label_or_name(label, name, language_), {}});
  }
  void leave(const host::WText&, int) override { open_.pop_back(); }
  void variable(const host::WText& name, const qirhart::MenuItemState&, int) override {
    // The innermost open menu takes the variable. If menu 0 opens menu 1 and that one closes, the
    // next variable goes to menu 0 again. Variables directly in a repeated menu are dropped, as
    // its first visit listed them.
    if (open_.back()) menus[*open_.back()].variables.push_back(name);
  }

  std::vector<PrintedMenu> menus;

 private:
  const std::string& language_;
  std::set<host::WText> seen_;
  std::vector<std::optional<std::size_t>> open_;  // each open menu's place in `menus`; none when seen before
};

std::vector<PrintedMenu> printed_menus(qirhart::Session& host, const std::string& language) {
  PrintedMenus printed(language);
  walk_menu(host, kPrintedConfiguration, printed);
  // Empty menus go only after the walk, because open_ holds indexes into the list that removing
  // one would shift.
  std::erase_if(printed.menus, [](const PrintedMenu& menu) { return menu.variables.empty(); });
  return printed.menus;
}

// Each side's differing values in its display format and unit, as the component shows them under that
// side's own values (a unit code edited by hand changes the unit shown with the values it governs).
void show_as_held(qirhart::Session& host, hart::Definitions& definitions, const DataSet& side,
                  std::optional<DataSetValue> ValueDifference::*which, Comparison& comparison) {
  // Emptied first, so that a value only the other side has cannot decide a format or unit here.
  host.values() = hart::ValueStore{};
  // The whole side is loaded, not just the differing values, because equal values such as a shared
  // unit also decide how the others are shown.
  for (const auto& value : side.values) host.values().set(value.name, value.value);
  ValueDisplay display(host, definitions);
  for (auto* list : {&comparison.values, &comparison.not_in_effect}) {
    for (auto& difference : *list) {
      auto& value = difference.*which;
      // A side that lacks the variable stays empty and later becomes null in the JSON.
      if (!value) continue;
      const Shown shown = display.show(difference.name);
      value->text = shown.value;
      value->unit = shown.unit.empty() ? std::nullopt : std::optional<std::string>(shown.unit);
    }
  }
}

// Each identity key is the name of the variable that holds it: its label in the language asked (English
// keeps the host's own, fuller labels).
void label_identity_in(ValueDisplay& display, std::vector<IdentityDifference>& identity) {
  for (auto& difference : identity) {
    const std::string label = display.show(qirhart::wide(difference.key)).label;
    // An empty label leaves the one the comparison gave.
    if (!label.empty()) difference.label = label;
  }
}

// Gives the raw value beside its shown text, so a reader of the JSON need not parse a formatted
// number.
Json side_json(const std::optional<DataSetValue>& value) {
  if (!value) return nullptr;
  return Json{{"value", held_value_json(value->value)},
              {"text", value->text},
              {"unit", value->unit ? Json(*value->unit) : Json(nullptr)}};
}

}  // namespace

Comparison compared_as_shown(qirhart::Session& scratch, const DataSet& a, const DataSet& b,
                             const std::string& language) {
  qirhart::SessionDefinitions shown_in(scratch, language);
  // The differences must be found first: the display passes below only fill texts and units into
  // the entries it returns.
  Comparison comparison = compare_data_sets(a, b, printed_menus(scratch, language), shown_in);
  if (language != kDefaultLanguage) {
    ValueDisplay display(scratch, shown_in);
    label_identity_in(display, comparison.identity);
  }
  show_as_held(scratch, shown_in, a, &ValueDifference::a, comparison);
  show_as_held(scratch, shown_in, b, &ValueDifference::b, comparison);
  return comparison;
}

Comparison compare_configurations(qirhart::Session& scratch, std::optional<DataSet> a, std::optional<DataSet> b,
                                  const std::function<DataSet()>& read_device, const std::string& language) {
  if (!a && !b) throw BadInput("compare reads one device: name a data set file for A or B");
  // With both sides given, the device is never read. Otherwise the result goes to whichever side
  // is missing. The two specific handlers must stand before the general one, which would turn a
  // bad option or a stop into DeviceSideUnread.
  if (!a || !b) {
    try {
      (a ? b : a) = read_device();
    } catch (const BadInput&) {
      throw;  // a bad device option is the engineer's to mend
    } catch (const UploadStopped&) {
      throw;  // the engineer's stop, not the device's failure
    } catch (const std::exception& error) {
      throw DeviceSideUnread(qirhart::describe_error(error));
    }
  }
  return compared_as_shown(scratch, *a, *b, language);
}

Json comparison_json(const Comparison& comparison, const std::string& a, const std::string& b) {
  Json identity = Json::array();
  for (const auto& difference : comparison.identity)
    identity.push_back(
        {{"key", difference.key}, {"label", difference.label}, {"a", difference.a}, {"b", difference.b}});
  // Both lists take the same form, so differences not in effect can be read like the others; a
  // difference without a menu has null there.
  auto listed = [](const std::vector<ValueDifference>& list) {
    Json out = Json::array();
    for (const auto& difference : list) {
      out.push_back({{"name", qirhart::utf8(difference.name)},
                     {"label", difference.label},
                     {"menu", difference.menu ? Json(*difference.menu) : Json(nullptr)},
                     {"context", difference.context},
                     {"a", side_json(difference.a)},
                     {"b", side_json(difference.b)}});
    }
    return out;
  };
  return {{"equal", comparison.equal()},
          {"a", a},
          {"b", b},
          {"identity", std::move(identity)},
          {"differences", listed(comparison.values)},
          {"not_in_effect", listed(comparison.not_in_effect)}};
}

}  // namespace qirhost
