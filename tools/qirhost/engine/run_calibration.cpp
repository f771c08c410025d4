/*
 * Collects calibration points from two sources that share the newest point. exchanged() opens a
 * point for each command 40 that carried a value and files later commands under it as trims, while
 * event() adds the readings and settles the as-left value. Both act only at depth 1, so the
 * method's own start event has to arrive before its exchanges do. For a method that does not
 * calibrate, nothing is gathered.
 */
#include "tools/qirhost/engine/run_calibration.h"

#include "qirhart/text.h"
#include "tools/qirhost/engine/audit_options.h"

namespace qirhost {
namespace {

namespace runtime = qirhart::runtime;

constexpr int kFixCurrent = 40;  // enter or leave fixed current mode at the level the request carries
constexpr int kYes = 0;          // the D/A trim's answer that the meter shows the level

}  // namespace

RunCalibration::RunCalibration(const std::string& method, hart::Definitions& definitions,
                               const hart::ValueStore& values)
    : definitions_(definitions),
      values_(values),
      calibrating_(method == "loop_test" || method == "dac_trim"),
      takes_readings_(method == "dac_trim") {}

void RunCalibration::event(const runtime::Event& event) {
  if (!calibrating_) return;
  if (std::holds_alternative<runtime::MethodEvent>(event)) {
    ++depth_;
  } else if (std::holds_alternative<runtime::EndEvent>(event)) {
    --depth_;
  } else if (depth_ != 1 || points_.empty()) {
    return;  // an abort method's own steps, or nothing fixed yet
  } else if (const auto* input = std::get_if<runtime::InputEvent>(&event); input && input->value) {
    if (!takes_readings_) return;
    auto& point = points_.back();
    point.readings.push_back(
        sent_text(*input->value, definitions_.variable(qirhart::wide(input->variable), values_)));
    // Only the first reading sets as found: 4.02 followed by 4.00 keeps 4.02, and both stay in the
    // readings.
    if (point.as_found.empty()) point.as_found = point.readings.front();
  } else if (const auto* select = std::get_if<runtime::SelectEvent>(&event)) {
    // Any selection uses up the trim flag. After a trim with code 0, choice 0 sets as left to the
    // level, but choice 1 and then choice 0 without another trim sets nothing.
    if (takes_readings_ && trim_taken_ && select->choice == kYes) points_.back().as_left = points_.back().level;
    trim_taken_ = false;
  }
}

void RunCalibration::exchanged(int command, const hart::CommandOutcome& outcome, const hart::ValueStore& values) {
  if (!calibrating_ || depth_ != 1 || outcome.sent.empty()) return;
  const auto& carried = outcome.sent.front();
  const auto def = definitions_.variable(carried.variable, values);
  const std::string value = sent_text(carried.value, def);
  // Stays empty when the device did not answer, which keeps silence apart from response code 0.
  std::optional<int> code;
  if (outcome.answered) code = outcome.response_code;
  if (command == kFixCurrent) {
    audit::CalibrationPoint point;
    point.level = value;
    point.response_code = code;
    // The answered level is filled in only if the reply stored the variable the request carried,
    // since otherwise the store holds just what was sent.
    for (const auto& name : outcome.stored)
      if (name == carried.variable) point.answered = sent_text(values.get(name), def);
    points_.push_back(std::move(point));
    trim_taken_ = false;
  } else if (!points_.empty()) {
    points_.back().trims.push_back({command, value, code});
    // An empty code compares unequal to 0, so an unanswered trim does not count as taken.
    trim_taken_ = code == 0;
  }
}

}  // namespace qirhost
