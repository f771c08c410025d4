/*
 * Decides whether a request may use the workbench, and makes and checks the token it may have to
 * show. check() tests the Host header, the Origin header, the token and, for API changes, the
 * content type, in that order; the first failure becomes the refusal and an empty result lets the
 * request through. The token is accepted from the Authorization header or from the cookie that
 * cookie() builds, and both pass through the same comparison. is_loopback() stands apart and
 * judges a listening address by what it resolves to.
 */
#include "tools/qirhost/web/access_guard.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <random>

namespace qirhost::web {
namespace {

// Compares in time independent of where the texts differ, so that the token cannot be guessed digit by
// digit from the time of the answers.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// The key includes the "=", so the name for port 80 does not match the cookie for port 8080. From
// "a=1; b=2" the name "b" gives "2". The first of several equal names wins, and a missing cookie
// gives the same empty text as an empty one.
std::string cookie_value(const std::string& header, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = 0;
  while (at < header.size()) {
    while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
    const std::size_t end = header.find(';', at);
    const std::string pair = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (pair.rfind(key, 0) == 0) return pair.substr(key.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

bool is_loopback_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(ipv4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& ipv6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // A mapped address keeps its IPv4 part in bytes 12 to 15, so byte 12 is the first octet.
    return IN6_IS_ADDR_LOOPBACK(&ipv6) || (IN6_IS_ADDR_V4MAPPED(&ipv6) && ipv6.s6_addr[12] == 127);
  }
  return false;
}

}  // namespace

std::optional<Refusal> AccessGuard::check(const RequestHeaders& request, bool api) const {
  if (!hosts_.empty() && !hosts_.count(request.host))
    return Refusal{403, "the Host header " + request.host + " does not name this server"};
  // A page of this server names it as its origin; another site's page (or "null") does not.
  const std::string scheme = "http://";
  // The prefix test comes first, so substr never starts past the end of a shorter origin such as
  // "null". With no host list, the origin must name the same host and port as the request's own
  // Host header.
  if (!request.origin.empty() &&
      (request.origin.rfind(scheme, 0) != 0 || (hosts_.empty() ? request.origin.substr(scheme.size()) != request.host
                                                               : !hosts_.count(request.origin.substr(scheme.size())))))
    return Refusal{403, "requests from " + request.origin + " are not accepted"};
  if (needs_token() && !shows_token(request))
    return Refusal{401,
                   "this workbench asks for its access token: open the address qirhost printed, or send "
                   "Authorization: Bearer TOKEN"};
  // Only the start is compared, so "application/json; charset=utf-8" passes. An HTML form cannot
  // send this type.
  if (api && request.method != "GET" && request.method != "HEAD" &&
      request.content_type.rfind("application/json", 0) != 0)
    return Refusal{415, "a change is a POST with a JSON body (Content-Type: application/json)"};
  return std::nullopt;
}

bool AccessGuard::shows_token(const RequestHeaders& request) const {
  const std::string bearer = "Bearer ";
  if (request.authorization.rfind(bearer, 0) == 0 && same_secret(request.authorization.substr(bearer.size()), token_))
    return true;
  // A wrong Authorization header does not refuse the request by itself: the cookie still counts.
  return same_secret(cookie_value(request.cookie, cookie_name()), token_);
}

bool AccessGuard::token_matches(const std::string& offered) const {
  // Without needs_token(), an empty offer would equal the empty token and count as a match.
  return needs_token() && same_secret(offered, token_);
}

std::string AccessGuard::cookie_name() const { return "qirhost_token_" + std::to_string(port_); }

std::string AccessGuard::cookie() const { return cookie_name() + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/"; }

std::string random_token() {
  std::random_device source;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const auto bits = source();
    // Each draw gives its low 16 bits as four digits, lowest first: 0x12ab adds "ba21". Eight
    // draws make the 32 digits.
    for (int shift = 0; shift < 16; shift += 4) token += kDigits[(bits >> shift) & 0xF];
  }
  return token;
}

bool is_loopback(const std::string& host) {
  const std::string bare =
      host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
  if (bare.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The server binds to what the name resolves to: each of its addresses must be the loopback interface's.
  if (::getaddrinfo(bare.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  for (const addrinfo* each = found; each; each = each->ai_next)
    if (!is_loopback_address(each->ai_addr)) return false;
  return true;
}

}  // namespace qirhost::web
