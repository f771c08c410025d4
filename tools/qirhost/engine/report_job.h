// Making a configuration report, the same for every front end: a device's, its values read first, or a
// data set's, as `qirhost report` prints it and the workbench's Print shows it.
#pragma once

#include <string>

#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/notices.h"
#include "tools/qirhost/engine/offline_session.h"
#include "tools/qirhost/engine/report.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace qirhost {

// Reads every value the report shows (and what decides their validity and units), each command once, then
// makes the report through the printed online configuration. `audit` is the store whose trail the device's
// last calibration is looked up in; a trail that cannot be read is told in `notices`.
Report device_report(DeviceSession& device, const std::string& language, const store::Location& audit,
                     const UploadProgress& progress, Notices& notices);

// The report of the data set `session` holds (as loaded from `file`): what the data set does not hold is
// left out, not shown empty.
Report data_set_report(OfflineSession& session, const DataSet& data_set, const std::string& file,
                       const std::string& language);

// The data set's device block held as the identity a device answers with (manufacturer, type, id,
// revisions, and the tag where the data set holds none of its own).
void hold_data_set_identity(hart::ValueStore& values, const DataSetDevice& device);

}  // namespace qirhost
