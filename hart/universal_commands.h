// Universal commands the host sends by number, whatever the device.
#pragma once

namespace hart {

inline constexpr int kReadUniqueIdentifier = 0;    // identity: manufacturer, device type, revisions, device id
inline constexpr int kReadLoopCurrentAndPercent = 2;  // the loop current and the percent of range
inline constexpr int kReadTagDescriptorDate = 13;  // tag, descriptor, date
inline constexpr int kReadLongTag = 20;            // HART 7: the long tag

}  // namespace hart
