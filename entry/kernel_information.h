// KernelInformation: tells the host which device this component describes, before the data model is
// loaded. Constants, except the folder the library was loaded from; no state.
#pragma once

#include "host/component.h"

namespace component {

class KernelInformation : public host::IKernelInformation {
 public:
  static constexpr const char* kClassName = "KernelInformation";

  host::WText ServerName() override;
  host::WText DeviceDescription() override;
  host::WText DeviceName() override;
  host::WText GetLocalVersion() override;
  host::WText ManufacturerName() override;
  host::Ptr<host::IPicture> DeviceIcon() override;
  host::Ptr<host::IPicture> ManufacturerIcon() override;
  host::WText ServerPath() override;
  host::WText ExternalHelpFile() override;
  host::WText StdMenuEntry(std::int32_t menu_id) override;
  host::WText ExtMenuEntry(std::int32_t index) override;
  void GetExtMenuDescription(std::int32_t index, std::int32_t& application_id, host::WText& name,
                             host::WText& description) override;
};

}  // namespace component
