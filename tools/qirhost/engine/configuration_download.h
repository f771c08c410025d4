// Writing a data set to a device: only the values the device does not hold yet (or all of them), in the
// download order, values one command carries together, each checked against the device's own limits just
// before it goes out. After each write the values the device recalculates are read again, so that what is
// still to be written is judged against what the device now holds; at the end everything written is read
// back. Each configuration value ends with one row of the report, and a row says "confirmed" only for a
// value a read found the device holding.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/dataset/download_order.h"
#include "tools/qirhost/engine/device_session.h"
#include "tools/qirhost/engine/notices.h"

namespace qirhost {

enum class DownloadStatus {
  kConfirmed,    // written, and read back as the data set has it
  kUnchanged,    // the device held it already
  kRefused,      // the device answered an error code, or it is outside what this device takes
  kSkipped,      // not written: read only, not valid under the data set's values, not in the data set
  kUnconfirmed,  // written (or perhaps written) but not read back as the data set has it
  kUnsent,       // the download ended before it was sent (interrupted, or the device stopped answering)
};

// The report's word for `status`, in `language` (English for a language the host does not speak).
std::string status_word(DownloadStatus status, const std::string& language = "en");
// Why a value is skipped, in `language`.
std::string skip_reason_text(SkipReason reason, const std::string& language = "en");

struct DownloadRow {
  std::wstring name;
  DownloadStatus status = DownloadStatus::kSkipped;
  std::string value;   // as shown: what the device holds afterwards, or the data set's value; lock codes hidden
  std::string detail;  // why, for every status but confirmed and unchanged
};

// One command of the plan, with the values it carries as shown.
struct PlannedWrite {
  int command = -1;
  std::vector<std::pair<std::wstring, std::string>> values;
  bool last_for_lock = false;  // a lock code held back so that the download does not lock itself out
  // Values of the data set the device recalculates after this write (a relay's points after its
  // function) and that the plan cannot judge before: the download reads them again and writes those that
  // then differ. Values a unit write converts are not among them: the plan converts them as the device does.
  std::vector<std::wstring> judged_again;
};

// A configuration belongs to one manufacturer's device type: throws ForeignDevice for a device of another,
// naming the data set as `source` (its file, "the data set"). Answers whether the device id differs: a
// replacement device, the usual reason for a download, which the engineer is told of in `notices`.
bool check_device_fits(DeviceSession& device, const DataSet& data_set, const std::string& source, Notices& notices);

class ConfigurationDownload;
// Whether the download left the device as the data set asks: every value confirmed, unchanged or not
// meant for it, the device not left protected unasked, no record lost.
bool download_succeeded(const std::vector<DownloadRow>& rows, const ConfigurationDownload& download);

class ConfigurationDownload {
 public:
  struct Options {
    bool all = false;                                  // write the values the device holds already too
    std::function<bool()> stop_requested;              // checked before each command
    std::function<void(const std::string&)> progress;  // "writing 3 of 12: ..."
    std::string language = "en";                       // of the values' texts in the plan and the report
    std::string reason;                                // why, as the audit trail keeps it with each value
  };
  // The device session holds the device's configuration (read before).
  ConfigurationDownload(DeviceSession& device, const DataSet& data_set, const DownloadOrder& order,
                        store::Store* trail, Options options);
  ~ConfigurationDownload();

  // What would be written now, from the values the device holds; nothing is sent.
  std::vector<PlannedWrite> plan();
  // Writes, re-reads, reads back; one row per configuration value, in the configuration's order. At the
  // end every value is read again: one the download did not touch that the device now holds otherwise is
  // reported changed by another master.
  std::vector<DownloadRow> run();

  // The device is write-protected and the data set holds no lock codes that would lift the protection:
  // nothing the download writes would be taken (reads write_protect).
  bool protected_without_codes();
  // After run(): the data set held no lock codes, so the device's were left alone.
  bool codes_left_alone() const;
  // After run(): the device ended write-protected without the data set's codes asking for it.
  bool ended_protected() const;
  // After run(): the audit trail's records lost after the device was asked to change, as the engineer
  // reads them.
  const std::vector<std::string>& lost_records() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What a dry run shows before anything is sent: the plan, and the values skipped that it does not write
// after all (a value not valid under the data set's values that the device takes now is planned).
struct DownloadPlan {
  std::vector<PlannedWrite> writes;
  std::vector<DownloadRow> skipped;
  std::size_t values() const;  // the values the writes carry
};
DownloadPlan planned_download(ConfigurationDownload& download, const DownloadOrder& order, const std::string& language);
// The plan as `qirhost download --dry-run` prints it, one line each; `where` names the device's link.
std::vector<std::string> plan_lines(const DownloadPlan& plan, const std::string& where, const std::string& language);

}  // namespace qirhost
