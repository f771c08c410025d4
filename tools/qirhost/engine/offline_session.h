// The host's session with the component without a device: the values are a data set's, and the component
// computes ranges, handling, validity, enumerations, menus and units from them as it does online from the
// device's. No link is opened.
#pragma once

#include <memory>
#include <string>

#include "qirhart/session.h"
#include "qirhart/session_definitions.h"
#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/device_options.h"

namespace qirhost {

class OfflineSession {
 public:
  // Throws BadInput when the component cannot be loaded.
  explicit OfflineSession(const HostOptions& globals);

  // Reads FILE and checks it against the component (BadInput when it cannot be read, DataSetError when
  // it is no good data set), and holds its values.
  DataSet load(const std::string& file);
  // The session holds the component's own initial values and, over them, the data set's.
  void hold(const DataSet& data_set);

  qirhart::Session& host() { return *host_; }
  hart::ValueStore& values() { return host_->values(); }
  qirhart::SessionDefinitions& definitions() { return *definitions_; }

 private:
  std::unique_ptr<qirhart::Session> host_;
  std::unique_ptr<qirhart::SessionDefinitions> definitions_;
  hart::ValueStore initial_;
};

// Whether any device option was given (a device, an address, a capture, the simulated device's options).
bool device_options_given(const DeviceOptions& device, const std::string& pcap, const std::vector<std::string>& delays);

}  // namespace qirhost
