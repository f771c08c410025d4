// A download's plan, as the command line's dry run prints it and the workbench shows it before it asks.
#include <set>

#include "qirhart/text.h"
#include "tools/qirhost/engine/configuration_download.h"
#include "tools/qirhost/engine/dialogue/host_phrases.h"

namespace qirhost {
namespace {

std::string names_joined(const std::vector<std::wstring>& names) {
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + qirhart::utf8(name);
  return joined;
}

}  // namespace

// Counts values per command, so a variable carried by two commands counts twice.
std::size_t DownloadPlan::values() const {
  std::size_t count = 0;
  for (const auto& write : writes) count += write.values.size();
  return count;
}

// Takes the plan from the download and adds the skipped values with their reasons. A value that
// the order skips but a planned command carries anyway is left out of the skipped rows, so it is
// not listed as both written and skipped.
DownloadPlan planned_download(ConfigurationDownload& download, const DownloadOrder& order,
                              const std::string& language) {
  DownloadPlan plan{download.plan(), {}};
  std::set<std::wstring> planned;
  for (const auto& write : plan.writes)
    for (const auto& value : write.values) planned.insert(value.first);
  for (const auto& s : order.skipped)
    if (!planned.count(s.name))
      plan.skipped.push_back({s.name, DownloadStatus::kSkipped, "", skip_reason_text(s.reason, language)});
  return plan;
}

// Gives the heading, then the commands in the order of the plan, then the skipped values. With no
// commands the heading still appears, with a count of 0.
std::vector<std::string> plan_lines(const DownloadPlan& plan, const std::string& where, const std::string& language) {
  std::vector<std::string> lines;
  lines.push_back(say(Phrase::kPlanHeading, language,
                      {where, say_count(plan.writes.size(), Phrase::kOneCommand, Phrase::kCommands, language),
                       say_count(plan.values(), Phrase::kOneValue, Phrase::kValues, language)}));
  int number = 0;
  for (const auto& write : plan.writes) {
    std::string carried;
    for (const auto& [name, text] : write.values)
      carried += (carried.empty() ? "" : ", ") + qirhart::utf8(name) + " = " + text;
    // Padded on the left to five characters, "  1. " and " 12. ", so the texts line up for up to
    // 999 commands.
    std::string position = std::to_string(++number) + ". ";
    while (position.size() < 5) position.insert(position.begin(), ' ');
    lines.push_back(position + say(Phrase::kPlanCommand, language, {std::to_string(write.command), carried}) +
                    (write.last_for_lock ? say(Phrase::kPlanLastForLock, language) : ""));
    if (!write.judged_again.empty()) {
      std::vector<std::wstring> after;
      for (const auto& value : write.values) after.push_back(value.first);
      // Five blanks set this line under the command's text. The phrase takes the values to judge
      // again first and the written ones second, though it names them the other way round.
      lines.push_back("     " +
                      say(Phrase::kPlanJudgedAgain, language, {names_joined(write.judged_again), names_joined(after)}));
    }
  }
  for (const auto& row : plan.skipped)
    lines.push_back(say(Phrase::kPlanSkipped, language, {qirhart::utf8(row.name), row.detail}));
  return lines;
}

}  // namespace qirhost
