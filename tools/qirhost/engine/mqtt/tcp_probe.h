// Whether anything takes a TCP connection at a host and port, within a bounded time. libmosquitto's own
// connect waits as long as the system's TCP does (minutes, for a host that drops what it is sent), which
// would hold the publisher's thread, and the shutdown behind it, for that long.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qirhost::mqtt {

// "" when a connection was made (and closed again), else why not: "Connection refused", "no answer
// within 5 s", the resolver's reason. `give_up` is asked between short waits.
std::string tcp_probe(const std::string& host, int port, std::chrono::milliseconds wait,
                      const std::function<bool()>& give_up);

}  // namespace qirhost::mqtt
