// What the workbench shows the engineer before anything is written, and what it offers: each value checked
// as it is typed (the command line's checker and words), the menus' validity under the edits not yet sent,
// the plan of a write or a download with the question the page asks and a warning where the loop current may
// change, the printed report, and the methods an engineer starts by hand.
#include <algorithm>
#include <map>
#include <set>

#include "hart/value_check.h"
#include "qirhart/item_views.h"
#include "qirhart/session_definitions.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/checked_write.h"
#include "tools/qirhost/engine/configuration_download.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"
#include "tools/qirhost/engine/json/json_input.h"
#include "tools/qirhost/engine/laid_over_values.h"
#include "tools/qirhost/engine/menu_walk.h"
#include "tools/qirhost/engine/report_job.h"
#include "tools/qirhost/engine/shown_reads.h"
#include "tools/qirhost/engine/value_display.h"
#include "tools/qirhost/engine/variable_access.h"
#include "tools/qirhost/engine/write_caution.h"
#include "tools/qirhost/engine/write_job.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {
namespace {

using qirhart::utf8;

// Methods no menu lists that an engineer starts by name; and those the component runs for itself (around
// an edit, on an abort, before a fixed current) that would do harm or nothing started alone.
const std::set<std::wstring> kStartedByName = {L"loop_test", L"leave_fixed_current_mode"};
// Subtracted at the very end of offered_methods, so these names stay out even when a menu lists
// them.
const std::set<std::wstring> kRunByTheComponent = {L"return_to_normal", L"warning_message"};

// Strips spaces from the end only: "FT-200  " gives "FT-200", leading and inner spaces stay, and a
// text of nothing but spaces comes back empty.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Json cautions_json(qirhart::Session& host, const std::vector<WriteCaution>& cautions, const std::string& language) {
  // Indexed by the numeric value of caution.kind, so the texts must keep the order of that
  // enumeration, and a new kind needs its text here or the index runs past the array.
  static const char* kKinds[] = {"range", "unit", "output function"};
  Json out = Json::array();
  for (const auto& caution : cautions) {
    auto state = qirhart::computed_state<qirhart::VariableState>(host, caution.name, host::kVariableRef);
    out.push_back({{"name", utf8(caution.name)},
                   {"label", label_or_name(state ? state->label : std::nullopt, caution.name, language)},
                   {"kind", kKinds[static_cast<int>(caution.kind)]},
                   {"moves_loop", caution.moves_loop}});
  }
  return out;
}

}  // namespace

// Gathers two sets in one pass over the items, the methods menus list and the actions variables
// run around their edits and reads, and subtracts the second from the first. The subtraction waits
// until the pass is over because a variable naming a method as its action may come after the menu
// that lists it. The result has no duplicates and follows the order of the wide names.
std::vector<std::string> Workbench::offered_methods() {
  std::set<std::wstring> offered(kStartedByName);
  std::set<std::wstring> actions;
  for (const auto& item : host().items()) {
    if (item.kind == host::kMenuRef) {
      auto menu = qirhart::computed_state<qirhart::MenuState>(host(), item.name, host::kMenuRef);
      if (!menu) continue;
      // Only direct method entries count: a submenu is not followed from here, but is looked at
      // when the outer loop meets it as an item.
      for (const auto& entry : menu->items)
        if (entry.ref && entry.ref->name && entry.ref->kind == host::kMethodRef) offered.insert(*entry.ref->name);
    } else if (item.kind == host::kVariableRef) {
      auto variable = qirhart::computed_state<qirhart::VariableState>(host(), item.name, host::kVariableRef);
      if (!variable) continue;
      // Either list may be absent, and a list may hold entries without a name; both are passed
      // over.
      for (const auto* names : {&variable->edit_actions, &variable->read_actions})
        if (*names)
          for (const auto& name : **names)
            if (name) actions.insert(*name);
    }
  }
  std::vector<std::string> out;
  for (const auto& name : offered)
    if (!actions.count(name) && !kRunByTheComponent.count(name)) out.push_back(utf8(name));
  return out;
}

// Writes nothing to the device. Each value is first parsed alone, then those that parsed are
// judged together, so a bad value is reported in its own entry with ok false while a malformed
// request ends the whole call with a 400.
Json Workbench::check(const Json& request) {
  if (!request.is_object() || !request.contains("values") || !request["values"].is_object())
    throw RequestError(400, "the body must be {\"values\": {NAME: TEXT, ...}}");
  const std::string language = text_member(request, "lang").value_or("en");
  check_requested_language(language);
  auto lock = hold_device();
  Json checked = Json::array();
  std::vector<Assignment> parsed;
  // Holds each value that parsed, with or without a device, while parsed is filled only with one.
  // A value that fails to parse enters neither, so the others are judged without it.
  std::vector<std::pair<std::wstring, host::Variant>> over;
  for (const auto& [name, value] : request["values"].items()) {
    if (!value.is_string() && !value.is_number()) throw RequestError(400, "the value of " + name + " must be a text");
    // A JSON number is turned back into text, so 2.5 and "2.5" go through the same parser.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    // Outside the try on purpose of scope: an exception from this lookup ends the request instead
    // of marking one value.
    const std::wstring wide = known_variable(name);
    Json one{{"name", name}, {"ok", true}};
    try {
      if (device_) {
        VariableAccess access(*device_);
        // Parsed one at a time, so that a BadInput marks this value alone and the loop goes on.
        auto assignment = parse_assignments(*device_, access, {{name, text}}, language).front();
        // Copied before the move below, which would leave the name and value unspecified.
        over.emplace_back(assignment.name, assignment.value);
        parsed.push_back(std::move(assignment));
      } else {
        over.emplace_back(wide, offline_value(wide, text));
      }
    } catch (const BadInput& error) {
      one["ok"] = false;
      one["said"] = say(Phrase::kNotSentBecause, language, {error.what()});
    }
    checked.push_back(std::move(one));
  }
  // Each value judged under all the others, as a write of them together would judge it.
  std::map<std::string, std::string> refused;
  if (device_) {
    VariableAccess access(*device_);
    qirhart::SessionDefinitions shown_in(host(), language);
    ValueDisplay display(host(), shown_in);
    for (const auto& refusal : value_refusals(*device_, access, display, parsed, language))
      refused[utf8(refusal.name)] = refusal.reason;
  } else {
    // Not named again, yet it must live until the loop ends: the values are laid over the
    // session's while this object stands, so a range limit and its unit typed together are judged
    // together.
    LaidOverValues planned(host().values(), over);
    for (const auto& [name, value] : over)
      if (auto refusal = offline_refusal(name, value, language)) refused[utf8(name)] = *refusal;
  }
  // A value that did not parse has no entry in refused and keeps the message it got above.
  for (auto& one : checked)
    if (auto found = refused.find(one["name"].get<std::string>()); found != refused.end()) {
      one["ok"] = false;
      one["said"] = say(Phrase::kNotSentBecause, language, {found->second});
    }
  Json out{{"values", checked}};
  // The menu shown, as it would be with these values held: what they make valid or not takes effect now.
  if (const auto shown = text_member(request, "menu")) {
    const host::WText menu = known_item_named(*shown, host::kMenuRef);
    // Laid over again because the earlier overlay ended with its block. It includes values that
    // parsed but were then refused, so the menu follows what is typed, not only what would be
    // accepted.
    LaidOverValues planned(host().values(), over);
    qirhart::SessionDefinitions shown_in(host(), language);
    ValueDisplay display(host(), shown_in);
    Json items = Json::array();
    for (const auto& name : variables_shown(host(), {menu}))
      items.push_back(described(name, language, shown_in, display));
    out["items"] = items;
  }
  return out;
}

// Describes the write without sending it; the one exchange it may cause is reading the tag. It
// takes no lock itself, unlike check and report_page.
Json Workbench::write_plan(const std::vector<Assignment>& assignments, const std::vector<std::string>& warnings,
                           const std::string& language) {
  // The question names the device by its tag.
  if (device_ && !host().values().contains(L"tag")) {
    try {
      VariableAccess(*device_).read(L"tag");
    } catch (const std::exception&) {
      // the question names no tag
    }
  }
  qirhart::SessionDefinitions shown_in(host(), language);
  ValueDisplay display(host(), shown_in);
  Json values = Json::array();
  std::vector<std::wstring> names;
  for (const auto& a : assignments) {
    const Shown shown = display.show(a.name);
    // The value shown is the one about to be written, not the one the session holds.
    values.push_back({{"name", utf8(a.name)},
                      {"label", shown.label},
                      {"value", display.text(a.name, a.value)},
                      {"unit", shown.unit}});
    names.push_back(a.name);
  }
  const auto cautions = write_cautions(definitions(), names);
  // Empty when the tag is not held, as after a failed read above.
  const std::string tag = host().values().contains(L"tag") ? trimmed(display.show(L"tag").value) : "";
  Json plan{{"tag", tag},
            {"count", values.size()},
            {"values", values},
            {"question", say(Phrase::kConfirmWrite, language,
                             {say_count(values.size(), Phrase::kOneValue, Phrase::kValues, language), tag})},
            {"cautions", cautions_json(host(), cautions, language)},
            {"loop_warning", loop_warning(host(), cautions, language)}};
  // The key is present only when the write changes how the device is reached, so the page has to
  // test for it.
  if (auto change = reaching_change(assignments)) plan["reaching"] = change->message;
  Json warned = Json::array();
  for (const auto& warning : warnings) warned.push_back(warning);
  return {{"plan", plan}, {"warnings", warned}};
}

// Gives the page the same tag, count, question, cautions and loop_warning keys as write_plan.
// Unlike write_plan it needs an open device, since device_ is dereferenced untested.
Json Workbench::download_plan(ConfigurationDownload& download, const DownloadOrder& order, bool device_id_differs,
                              const std::string& language) {
  const DownloadPlan plan = planned_download(download, order, language);
  qirhart::SessionDefinitions shown_in(host(), language);
  ValueDisplay display(host(), shown_in);
  Json writes = Json::array();
  // Collected across all the commands, so the cautions are judged on the download as a whole;
  // skipped rows are not added and raise none.
  std::vector<std::wstring> names;
  for (const auto& write : plan.writes) {
    Json values = Json::array();
    for (const auto& [name, text] : write.values) {
      values.push_back({{"name", utf8(name)}, {"label", display.show(name).label}, {"value", text}});
      names.push_back(name);
    }
    writes.push_back({{"command", write.command}, {"values", values}, {"last_for_lock", write.last_for_lock}});
  }
  Json skipped = Json::array();
  for (const auto& row : plan.skipped)
    skipped.push_back({{"name", utf8(row.name)}, {"label", display.show(row.name).label}, {"detail", row.detail}});
  const auto cautions = write_cautions(definitions(), names);
  const std::string tag = host().values().contains(L"tag") ? trimmed(display.show(L"tag").value) : "";
  return {{"plan",
           {{"lines", plan_lines(plan, device_->describe(), language)},
            {"writes", writes},
            {"skipped", skipped},
            {"tag", tag},
            {"count", plan.values()},
            {"question", say(Phrase::kConfirmWrite, language,
                             {say_count(plan.values(), Phrase::kOneValue, Phrase::kValues, language), tag})},
            {"cautions", cautions_json(host(), cautions, language)},
            {"loop_warning", loop_warning(host(), cautions, language)},
            {"device_id_differs", device_id_differs}}}};
}

// Reports from the device when one is open, otherwise from the data set, in which case offline_
// and data_set_ must both be set. The lock is held until the page is rendered.
std::string Workbench::report_page(const std::string& language) {
  check_requested_language(language);
  auto lock = hold_device();
  if (device_) {
    KeptNotices unread;
    const Report report = device_report(*device_, language, record_location(), {}, unread);
    return report_html(report);
  }
  return report_html(data_set_report(*offline_, *data_set_, options_.offline, language));
}

}  // namespace qirhost::web
