// A component library's type library: the classes it lets a host create, the interface each implements
// and the operations with their parameters, read from the library's resource without creating anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

struct ParameterDescription {
  std::string direction;  // in, out or inout
  std::string type;
  std::string name;
  bool operator==(const ParameterDescription&) const = default;
};

struct OperationDescription {
  std::string result;  // "void" when it answers nothing
  std::string name;
  std::vector<ParameterDescription> parameters;
  bool operator==(const OperationDescription&) const = default;
};

struct ClassDescription {
  std::string name;
  std::string interface_name;
  std::vector<OperationDescription> operations;
};

struct TypeLibrary {
  std::string name;
  std::string version;
  std::vector<ClassDescription> classes;

  // The class of that exact name; nullptr when the library describes none.
  const ClassDescription* find_class(std::string_view class_name) const;
};

// Reads the text form (platform/component_entry.h). Throws PlatformError naming the line and what was
// expected there.
TypeLibrary parse_type_library(std::string_view text);

// The type library carried by the file that contains `address_in_library`; nullopt when it carries none.
std::optional<TypeLibrary> load_type_library(const void* address_in_library);

// The text form of one operation, as the library writes it: `RESULT NAME(DIRECTION TYPE NAME, ...)`.
std::string signature(const OperationDescription& operation);

}  // namespace platform

#pragma GCC visibility pop
