/*
 * Keeps one component session whose values are replaced by those of a data set, with a copy of the
 * initial values to start from each time.
 */
#include "tools/qirhost/engine/offline_session.h"

#include "tools/qirhost/engine/host_setup.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirhost {

OfflineSession::OfflineSession(const HostOptions& globals)
    : host_(open_session(globals)), definitions_(std::make_unique<qirhart::SessionDefinitions>(*host_)) {
  // Copied before any data set is held, since hold() overwrites the host's store.
  initial_ = host_->values();
}

DataSet OfflineSession::load(const std::string& file) {
  DataSet data_set = read_data_set(read_whole(file, kDataSetSizeLimit), *definitions_);
  hold(data_set);
  return data_set;
}

void OfflineSession::hold(const DataSet& data_set) {
  hart::ValueStore& values = host_->values();
  // Starting afresh drops what an earlier data set set and this one does not name.
  values = initial_;
  for (const auto& value : data_set.values) values.set(value.name, value.value);
}

bool device_options_given(const DeviceOptions& device, const std::string& pcap,
                          const std::vector<std::string>& delays) {
  return device.device != DeviceOptions{}.device || device.address != 0 || device.has_sim_options() || !pcap.empty() ||
         !delays.empty();
}

}  // namespace qirhost
