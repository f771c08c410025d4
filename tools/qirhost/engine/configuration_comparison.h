// Two configurations compared as an engineer reads them, for `compare` and the workbench alike: the
// differences in the order of the printed configuration, each side's values in its display format and unit
// under that side's own values.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "qirhart/session.h"
#include "tools/qirhost/engine/dataset/comparison.h"

namespace qirhost {

// `scratch` is a session of the component whose values this replaces (each side's in turn): never the
// session of a device being worked on. Labels, value texts and units come in `language`.
Comparison compared_as_shown(qirhart::Session& scratch, const DataSet& a, const DataSet& b,
                             const std::string& language);

// The device side of a comparison could not be read (no answer, a device of another type, a refused read).
class DeviceSideUnread : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The comparison as a job, for every front end: each side a data set read before or, when empty, the
// device's configuration as `read_device` reads it now. Every data set was read and checked before the
// device is read. Throws BadInput when both sides are the device (one device compared with itself says
// nothing), DeviceSideUnread when the device side fails and UploadStopped when a stop ends its reading.
Comparison compare_configurations(qirhart::Session& scratch, std::optional<DataSet> a, std::optional<DataSet> b,
                                  const std::function<DataSet()>& read_device, const std::string& language);

// As `compare --json` prints it; `a` and `b` name the sides.
Json comparison_json(const Comparison& comparison, const std::string& a, const std::string& b);

}  // namespace qirhost
