// Reading a device's configuration into a data set: the values of the component's upload menu, and as
// read-only context the values that decide their attributes (a range valid only in dual-range mode, the
// settings an electrode or an amplifier version allows). The reads follow a read plan (read_plan.h), in
// rounds only as long as computing the values asks for values not read yet.
#pragma once

#include <functional>
#include <stdexcept>

#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/read_plan.h"
#include "tools/qirhost/engine/stop_signal.h"

namespace qirhost {

// A value the device did not give (no answer, an error code): nothing of the upload is kept.
class UploadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stop came before a read went out: nothing of the upload is kept.
class UploadStopped : public UploadFailure {
 public:
  using UploadFailure::UploadFailure;
};

// Before each read: its place among the reads planned so far (1-based) and what it reads.
using UploadProgress = std::function<void(int number, int planned, const PlannedRead& read)>;
// "reading 2 of 3: command 144 (flow_damping_value)": a planned read as a progress line names it.
std::string read_progress_line(int number, int planned, const PlannedRead& read);

// The variables of the component's configuration menu, in the order a host writes them.
std::vector<std::wstring> configuration_menu(qirhart::Session& host);

// The session has read the device's identity. Throws UploadFailure; a response code that is only a
// warning goes to standard error and the upload goes on.
DataSet upload_configuration(DeviceSession& device, const UploadProgress& progress);
// The upload as the engineer gets it, from any front end: the configuration, its lock codes only when asked
// (a data set travels; the codes are the device's secret). `stop` is looked at before each read: a stop
// throws UploadStopped.
DataSet upload_data_set(DeviceSession& device, bool with_codes, const UploadProgress& progress,
                        const StopSignal* stop = nullptr);

// Called with a wanted value no command reads, before the reads of its round are sent; it may throw to
// stop the reading.
using UnreadableValue = std::function<void(const std::wstring& name)>;

// Reads `wanted`, and the values the component asks for while it decides their attributes and validity
// (the context), as the upload does. Throws UploadFailure as the upload does. Answers the context values
// in the order they were first asked for.
std::vector<std::wstring> read_with_context(DeviceSession& device, const std::vector<std::wstring>& wanted,
                                            const UploadProgress& progress, const UnreadableValue& unreadable);

}  // namespace qirhost
