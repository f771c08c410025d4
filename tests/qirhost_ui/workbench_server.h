// `qirhost ui` in the background on a free loopback port, with a client for its API.
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/qirhost.h"

namespace qirtest {

using Json = nlohmann::ordered_json;

// Construction waits for the program's first line. If that line holds no address, port stays 0 and
// url empty, and first_line keeps what was said, so a test can look at a failed start.
class WorkbenchServer {
 public:
  explicit WorkbenchServer(std::vector<std::string> extra = {}) {
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return;
    // Port 0 lets the system pick a free port; the real one is known only from the printed line.
    std::vector<std::string> args{"ui", "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<BackgroundProgram>(qirhost_command(args), 120, err[1]);
    // The parent must close its copy of the write end, or reading would never see the end of input
    // after the program exits.
    close(err[1]);
    err_ = err[0];
    // "qirhost: the workbench is at http://127.0.0.1:PORT/[?token=T] (Ctrl-C ends it)"
    const std::string line = read_err_line();
    const std::string marker = "http://127.0.0.1:";
    const auto at = line.find(marker);
    if (at == std::string::npos) {
      first_line = line;
      return;
    }
    port = std::stoi(line.substr(at + marker.size()));
    // 7 is the length of "?token=": in "?token=abc (" the space is 10 after the question mark, and
    // 10 - 7 leaves the 3 characters "abc".
    if (auto token_at = line.find("?token="); token_at != std::string::npos)
      token = line.substr(token_at + 7, line.find(' ', token_at) - token_at - 7);
    url = line.substr(at, line.find(' ', at) - at);
    first_line = line;
  }
  ~WorkbenchServer() {
    if (err_ >= 0) close(err_);
  }

  // Reads one byte at a time so that nothing after the newline is consumed; the next call starts
  // at the next line. Blocks until a newline or the end of input.
  std::string read_err_line() {
    std::string line;
    char c;
    while (err_ >= 0 && read(err_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    return client;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // The API's answer to a GET, as JSON (null when the body is none).
  Json get(const std::string& path, int* status = nullptr) const {
    auto answer = client().Get(path.c_str());
    // -1 means that no HTTP answer came at all.
    if (status) *status = answer ? answer->status : -1;
    return answer ? Json::parse(answer->body, nullptr, false) : Json();
  }
  Json post(const std::string& path, const Json& body, int* status = nullptr) const {
    auto answer = client().Post(path.c_str(), body.dump(), "application/json");
    if (status) *status = answer ? answer->status : -1;
    return answer ? Json::parse(answer->body, nullptr, false) : Json();
  }

  int stop(int signal = SIGTERM) { return server_->stop(signal); }
  pid_t pid() const { return server_ ? server_->pid() : -1; }

  int port = 0;
  std::string url;
  std::string token;
  std::string first_line;

 private:
  std::unique_ptr<BackgroundProgram> server_;
  int err_ = -1;
};

// Waits for the method's prompt of that kind numbered after `after` (or for its end).
inline Json prompt_of(const WorkbenchServer& server, const std::string& kind, int after = 0) {
  // Gives up after 200 polls 50 ms apart, at least 10 seconds, and then returns null.
  for (int i = 0; i < 200; ++i) {
    const Json current = server.get("/api/methods/current");
    if (current["run"].is_null() && kind == "end") return current;
    if (!current["prompt"].is_null() && current["prompt"]["kind"] == kind && current["prompt"]["prompt"] > after)
      return current["prompt"];
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Json();
}

}  // namespace qirtest
