/*
 * Turns the values a session holds into report rows and groups them by menu. The grouping hangs on
 * walk_menu, which calls a visitor back: one visitor gathers distinct names, the other opens a
 * section for each menu it enters and drops it on leaving if nothing was put in or below it. Rows
 * are made in ReportMaker::row alone, so lock codes are masked in that one place. The filter is
 * asked before a menu's row is made; the identity section ignores it.
 */
#include <algorithm>
#include <set>

#include "qirhart/item_views.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/audit/audit_entry.h"
#include "tools/qirhost/engine/languages.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/report.h"

namespace qirhost {
namespace {

std::string title_in(const std::optional<host::WText>& label, const host::WText& name, const std::string& language) {
  std::string title = text_in(label, language);
  return title.empty() ? qirhart::utf8(name) : title;
}

// Each variable of a menu tree once, in the order the walk meets them.
class VariablesOnce : public MenuVisitor {
 public:
  void enter(const host::WText&, const std::optional<host::WText>&, int) override {}
  void variable(const host::WText& name, const qirhart::MenuItemState&, int) override {
    if (seen_.insert(name).second) names.push_back(name);
  }

  std::vector<std::wstring> names;

 private:
  std::set<std::wstring> seen_;
};

// One section per menu, depth first; a menu that shows nothing, itself or below, is dropped when left.
class Sections : public MenuVisitor {
 public:
  explicit Sections(ReportMaker& maker, const ReportFilter& filter) : maker_(maker), filter_(filter) {}

  void enter(const host::WText& name, const std::optional<host::WText>& label, int depth) override {
    // open_ holds the positions of the menus still open, innermost last. Positions, not pointers,
    // because push_back may move the sections.
    open_.push_back(sections.size());
    sections.push_back({title_in(label, name, maker_.language()), depth, {}});
  }
  void leave(const host::WText&, int) override {
    // Sub-menus that are kept stand behind their parent, so an empty parent goes only when it is
    // the last section. With A at 0 holding just an empty B at 1, leaving B drops it (1 + 1 == 2),
    // then leaving A drops A; had B a row, A would stay as a bare heading.
    if (open_.back() + 1 == sections.size() && sections.back().rows.empty()) sections.pop_back();
    open_.pop_back();
  }
  void variable(const host::WText& name, const qirhart::MenuItemState&, int) override {
    if (filter_ && !filter_(name)) return;
    // Once a sub-menu is left, open_.back() is its parent again, so a variable listed after the
    // sub-menu still lands in the parent's section.
    if (open_.back() < sections.size()) sections[open_.back()].rows.push_back(maker_.row(name));
  }

  std::vector<ReportSection> sections;

 private:
  ReportMaker& maker_;
  const ReportFilter& filter_;
  std::vector<std::size_t> open_;
};

}  // namespace

ReportMaker::ReportMaker(qirhart::Session& host, hart::Definitions& shown_in, std::string language, ReportFilter filter)
    : host_(host),
      shown_in_(shown_in),
      display_(host, shown_in),
      language_(std::move(language)),
      filter_(std::move(filter)) {}

const std::vector<std::wstring>& ReportMaker::identity_variables() {
  static const std::vector<std::wstring> names = {
      L"manufacturer_id",    L"device_type",          L"device_id",        L"tag",
      L"universal_revision", L"transmitter_revision", L"software_revision"};
  return names;
}

ReportRow ReportMaker::row(const std::wstring& name) {
  const Shown shown = display_.show(name);
  auto state = qirhart::computed_state<qirhart::VariableState>(host_, name, host::kVariableRef);
  ReportRow row;
  row.name = shown.name;
  row.label = shown.label.empty() ? shown.name : shown.label;
  row.value = shown.value;
  row.unit = shown.unit;
  row.help = state ? text_in(state->help, language_) : "";
  row.valid = shown.valid;
  // A lock code opens the device to writes: it is never printed, in any form.
  if (audit::is_secret(row.name) && host_.values().contains(name)) {
    // Replaced only when a value is held; without one the row keeps what the display gave. `valid`
    // stays as it was.
    row.value = kLockCodeShown;
    row.unit.clear();
  }
  return row;
}

ReportSection ReportMaker::identity() {
  ReportSection section{"Identity", 1, {}};
  for (const auto& name : identity_variables()) section.rows.push_back(row(name));
  return section;
}

ReportSection ReportMaker::flat(const std::wstring& menu) {
  auto state = qirhart::computed_state<qirhart::MenuState>(host_, menu, host::kMenuRef);
  ReportSection section{title_in(state ? state->label : std::nullopt, menu, language_), 1, {}};
  VariablesOnce variables;
  walk_menu(host_, menu, variables);
  for (const auto& name : variables.names)
    if (!filter_ || filter_(name)) section.rows.push_back(row(name));
  return section;
}

std::vector<ReportSection> ReportMaker::sections(const std::wstring& menu) {
  Sections walk(*this, filter_);
  walk_menu(host_, menu, walk);
  // Has to come before depths are raised to 1: after that, a depth 0 menu could not be told from
  // its sub-menus.
  std::erase_if(walk.sections, [](const ReportSection& section) { return section.depth == 0 && section.rows.empty(); });
  for (auto& section : walk.sections) section.depth = std::max(section.depth, 1);
  return walk.sections;
}

std::vector<std::wstring> reported_variables(qirhart::Session& host, const std::vector<std::wstring>& menus) {
  // One visitor serves all the menus, so a name met in an earlier menu is not repeated for a later
  // one. No filter applies here.
  VariablesOnce variables;
  for (const auto& menu : menus) walk_menu(host, menu, variables);
  return variables.names;
}

}  // namespace qirhost
