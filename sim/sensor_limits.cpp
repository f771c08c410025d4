#include "sim/sensor_limits.h"

namespace sim {

namespace {

// Where the span of a range end counts from: the current output's range starts at its lower range value,
// the frequency output's at no flow.
enum class SpanFrom { NoSpan, LowerRangeValue, Zero };

struct BoundedFlow {
  const wchar_t* variable;
  SpanFrom span_from;
};

const BoundedFlow kBounded[] = {
    {L"flow_range1_value", SpanFrom::LowerRangeValue}, {L"flow_range2_value", SpanFrom::LowerRangeValue},
    {L"frequency_upper_range_limit", SpanFrom::Zero},  {L"relais1_switch_on_point", SpanFrom::NoSpan},
    {L"relais1_switch_off_point", SpanFrom::NoSpan},   {L"relais2_switch_on_point", SpanFrom::NoSpan},
    {L"relais2_switch_off_point", SpanFrom::NoSpan},   {L"low_flow_cutoff", SpanFrom::NoSpan},
};

double number(const hart::ValueStore& values, const wchar_t* name) { return host::to_double(values.get(name)); }

// A limit as the host reads it, in single precision, so that a value read from the device is taken back.
double as_sent(double limit) { return static_cast<double>(static_cast<float>(limit)); }

}  // namespace

SensorLimits sensor_limits(const hart::ValueStore& values) {
  return {as_sent(number(values, L"flow_lower_sensor_limit")), as_sent(number(values, L"flow_upper_sensor_limit")),
          as_sent(number(values, L"flow_minimum_span"))};
}

FlowBound flow_bound(const hart::ValueStore& values, const host::WText& variable, double value) {
  for (const BoundedFlow& bounded : kBounded) {
    if (variable != bounded.variable) continue;
    const SensorLimits limits = sensor_limits(values);
    if (value > limits.upper) return FlowBound::TooHigh;
    if (value < limits.lower) return FlowBound::TooLow;
    if (bounded.span_from == SpanFrom::NoSpan) return FlowBound::Inside;
    const double start = bounded.span_from == SpanFrom::Zero ? 0.0 : number(values, L"flow_lower_range_value");
    return value - start < limits.minimum_span ? FlowBound::TooLow : FlowBound::Inside;
  }
  return FlowBound::Inside;
}

}  // namespace sim
