// The two C entry points a component library exports, looked up by name when the platform loads it
// (classes) or reads its resources (icons, strings, version information).
#pragma once

#include <cstddef>

#include "host/values.h"

#define QIR_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform {

inline constexpr const char* kClassEntryName = "qir_component_create";
inline constexpr const char* kResourceEntryName = "qir_component_resource";

// Resource types, numbered as the resource compilers of other platforms number them.
enum ResourceType : int {
  kIconGroupResource = 14,
  kStringResource = 6,
  kVersionResource = 16,
  // Elsewhere carried under the type name "TYPELIB", which has no number; this one is ours.
  kTypeLibraryResource = 0x7001,
};

// The id under which a library carries its version information.
inline constexpr int kVersionInfoId = 1;
// The id under which a library carries its type library.
inline constexpr int kTypeLibraryId = 1;

// Creates a new instance of `class_name` into `*out`; leaves `*out` empty for a name it does not know.
using ClassEntry = void (*)(const char* class_name, host::Ptr<host::IObject>* out);

// Points `*data`/`*size` at the bytes of resource (type, id) and answers 1, or answers 0 when the library
// carries no such resource. The bytes live as long as the library stays loaded.
//   icon group: an .ico image file; string: UTF-8 text; version: UTF-8 lines "Key=Value";
//   type library: UTF-8 text, read by platform/type_library.h.
using ResourceEntry = int (*)(int type, int id, const unsigned char** data, std::size_t* size);

}  // namespace platform

QIR_COMPONENT_EXPORT void qir_component_create(const char* class_name, host::Ptr<host::IObject>* out);
QIR_COMPONENT_EXPORT int qir_component_resource(int type, int id, const unsigned char** data, std::size_t* size);
