// Who may use the workbench, checked on every request before anything else: a page of this server (its
// Host and Origin headers name this server, so another site open in the same browser cannot reach it, not
// even through a name that resolves to loopback), and, where a token is asked for, one that shows it (the
// page's cookie, or a script's Authorization header).
#pragma once

#include <optional>
#include <set>
#include <string>

namespace qirhost::web {

struct RequestHeaders {
  std::string method;  // "GET", "POST", ...
  std::string host;
  std::string origin;         // empty when the request has none
  std::string authorization;  // the whole header
  std::string cookie;         // the whole header
  std::string content_type;
};

struct Refusal {
  int status;  // 401, 403, 415
  std::string message;
};

class AccessGuard {
 public:
  // `hosts`: the Host headers this server answers to ("127.0.0.1:8080", "localhost:8080", ...); none: any
  // (a server on every interface, which always asks for a token).
  // `token`: empty when none is asked for.
  AccessGuard(std::set<std::string> hosts, std::string token) : hosts_(std::move(hosts)), token_(std::move(token)) {}

  // Once the server is bound: the Host headers it answers to, and its port, which names its cookie.
  void set_address(std::set<std::string> hosts, int port) {
    hosts_ = std::move(hosts);
    port_ = port;
  }

  std::optional<Refusal> check(const RequestHeaders& request, bool api) const;
  // The token a page's address carries, when it is the right one.
  bool token_matches(const std::string& offered) const;
  bool needs_token() const { return !token_.empty(); }
  // The Set-Cookie header that lets the page in from now on. A browser keeps one set of cookies for a host
  // whatever the port: the cookie's name carries the port, so that two workbenches on one machine each keep
  // their own.
  std::string cookie() const;

 private:
  bool shows_token(const RequestHeaders& request) const;
  std::string cookie_name() const;

  std::set<std::string> hosts_;
  std::string token_;
  int port_ = 0;
};

// 128 random bits as 32 hexadecimal digits.
std::string random_token();

// Whether a listening address is the loopback interface's: every address the name or number resolves to is
// in 127.0.0.0/8, is ::1, or is such an IPv4 address mapped into IPv6 (never judged by how the text begins:
// "127.example.net" is a name like any other). An IPv6 address may be given in brackets.
bool is_loopback(const std::string& host);

}  // namespace qirhost::web
