// The device's commands and answers the method bodies use, by what they do.
#pragma once

#include <cstdint>

#include "host/methods.h"

namespace component::methods::bodies {

// Command numbers.
inline constexpr std::int32_t kResetConfigurationChangeFlag = 38;
inline constexpr std::int32_t kFixedCurrent = 40;  // enter or leave fixed current mode
inline constexpr std::int32_t kMasterReset = 42;
inline constexpr std::int32_t kZeroTrim = 45;
inline constexpr std::int32_t kGainTrim = 46;
inline constexpr std::int32_t kAdditionalStatus = 48;
inline constexpr std::int32_t kWriteArrayMember = 145;

// Response codes a body tells apart.
inline constexpr std::uint8_t kValueTooHigh = 3;
inline constexpr std::uint8_t kValueTooLow = 4;

// The runtime's last result when the device did not answer.
inline constexpr std::int32_t kNoAnswer = host::kLastResultNoAnswer;

}  // namespace component::methods::bodies
