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

  void set_hosts(std::set<std::string> hosts) { hosts_ = std::move(hosts); }

  std::optional<Refusal> check(const RequestHeaders& request, bool api) const;
  // The token a page's address carries, when it is the right one.
  bool token_matches(const std::string& offered) const;
  bool needs_token() const { return !token_.empty(); }
  // The Set-Cookie header that lets the page in from now on.
  std::string cookie() const;

 private:
  bool shows_token(const RequestHeaders& request) const;

  std::set<std::string> hosts_;
  std::string token_;
};

// 128 random bits as 32 hexadecimal digits.
std::string random_token();

// Whether a listening address is the loopback interface's.
bool is_loopback(const std::string& host);

}  // namespace qirhost::web
