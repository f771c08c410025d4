// Why a value does not fit a variable, in the engineer's language: the HART library words it in English,
// the host in German too (the other languages get English).
#pragma once

#include <string>

#include "hart/value_check.h"

namespace qirhost {

std::string refusal_text(const hart::ValueRefusal& refusal, const std::string& language);

}  // namespace qirhost
