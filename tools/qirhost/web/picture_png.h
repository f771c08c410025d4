// The component's pictures (its icons) as PNG files, the form a browser shows.
#pragma once

#include <string>

#include "host/component.h"

namespace qirhost::web {

// Throws std::runtime_error for a picture that cannot be encoded (none, or of no size).
std::string png_of(const host::Ptr<host::IPicture>& picture);

}  // namespace qirhost::web
