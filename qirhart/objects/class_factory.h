// The host's creatable classes by class name, as the platform creates them for the component.
#pragma once

#include <string_view>

#include "qirhart/objects/host_object.h"

namespace qirhart {

// A new instance of the creatable class `class_name`; an empty Ptr for a name the host does not know.
host::Ptr<host::IObject> create_host_object(const Context& context, std::string_view class_name);

}  // namespace qirhart
