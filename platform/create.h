// Creating host objects the way the platform creates registered classes.
#pragma once

#include "platform/platform.h"

namespace platform {

// A new instance of the host class behind interface T (T::kClassName in the host object library).
// Throws host::HostError when the host cannot create it.
template <class T>
host::Ptr<T> create() {
  auto object = host::query<T>(create_instance(kHostLibrary, T::kClassName));
  if (!object) {
    std::wstring name;
    for (const char* c = T::kClassName; *c; ++c) name.push_back(static_cast<wchar_t>(*c));
    throw host::HostError(host::kNotFound, L"QIRHartComps", L"class not available: " + name);
  }
  return object;
}

}  // namespace platform
