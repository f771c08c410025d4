/*
 * Tries the HART-IP parser on the address first and the serial one second, and builds the link of
 * the first that accepts it.
 */
#include "hart/async_link.h"

#include "hart/hart_ip_async_link.h"
#include "hart/serial_async_link.h"

namespace hart {

std::unique_ptr<AsyncLink> make_async_link(asio::io_context& io, const std::string& url,
                                           std::chrono::milliseconds timeout) {
  if (auto options = parse_hart_ip_url(url)) {
    // Zero or a negative timeout keeps what the parser set; 500 ms replaces it.
    if (timeout > std::chrono::milliseconds(0)) options->timeout = timeout;
    return std::make_unique<HartIpAsyncLink>(io, std::move(*options));
  }
  if (auto options = parse_serial_url(url)) {
    if (timeout > std::chrono::milliseconds(0)) options->timeout = timeout;
    return std::make_unique<SerialAsyncLink>(io, std::move(*options));
  }
  return nullptr;
}

}  // namespace hart
