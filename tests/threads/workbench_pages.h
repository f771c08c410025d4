// What talks to a `qirhost ui` process from many threads at once: pages (each an event stream, open until
// the page closes) and a log of every answer, which keeps those a page or a script could not act on.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qirtest {

// Every answer is 2xx, or a 4xx whose body says what is wrong ({"error": TEXT}); never a 5xx, never a
// dropped connection.
class AnswerLog {
 public:
  // `request`: what was asked, for the message of a failure.
  void note(const std::string& request, const httplib::Result& result) {
    std::lock_guard lock(mutex_);
    ++answers_;
    if (!result) {
      unclear_.push_back(request + ": no answer (" + httplib::to_string(result.error()) + ")");
      return;
    }
    const int status = result->status;
    if (status >= 200 && status < 300) return;
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    const bool told = body.is_object() && body.contains("error") && body["error"].is_string() &&
                      !body["error"].get<std::string>().empty();
    if (status >= 500 || status < 400 || !told)
      unclear_.push_back(request + ": " + std::to_string(status) + " " + result->body);
  }
  std::vector<std::string> unclear() const {
    std::lock_guard lock(mutex_);
    return unclear_;
  }
  int answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> unclear_;
  int answers_ = 0;
};

// A script's request: one connection each, as many clients at once as there are threads asking.
inline httplib::Result ask(int port, const std::string& method, const std::string& path,
                           const nlohmann::json& body = nlohmann::json::object()) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  if (method == "GET") return client.Get(path.c_str());
  return client.Post(path.c_str(), body.dump(), "application/json");
}

// Fits a method event of the run numbered `run`, of that kind (a prompt: after prompt `after`, when given).
inline std::function<bool(const nlohmann::json&)> event_of_run(int run, const std::string& kind, int after = 0) {
  return [run, kind, after](const nlohmann::json& event) {
    return event.value("run", -1) == run && event.value("kind", "") == kind &&
           (after == 0 || event.value("prompt", 0) > after);
  };
}

// A page of the workbench as a browser tab holds it: its event stream, open from construction until close().
class Page {
 public:
  explicit Page(int port) {
    reading_ = std::thread([this, port] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      client.Get("/api/events", [this](const char* data, std::size_t length) {
        {
          std::lock_guard lock(mutex_);
          stream_.append(data, length);
        }
        arrived_.notify_all();
        return !closing_;
      });
      std::lock_guard lock(mutex_);
      ended_ = true;
      arrived_.notify_all();
    });
  }
  ~Page() { close(); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // The stream is open once the server has sent something on it: an event, or the line it sends each
  // second while nothing happens.
  bool open(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return !stream_.empty() || ended_; }) && !stream_.empty();
  }
  // The first event of `type` whose data `fits`, waited for up to `limit`; nothing when none came by then.
  std::optional<nlohmann::json> wait_for(const std::string& type,
                                         const std::function<bool(const nlohmann::json&)>& fits,
                                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    std::optional<nlohmann::json> found;
    arrived_.wait_for(lock, limit, [&] {
      for (auto& event : events_locked(type))
        if (!found && fits(event)) found = std::move(event);
      return found.has_value() || ended_;
    });
    return found;
  }
  // The data of every event of `type` so far.
  std::vector<nlohmann::json> events(const std::string& type) const {
    std::lock_guard lock(mutex_);
    return events_locked(type);
  }
  // The page closes: its stream ends at the server's next write (within a second).
  void close() {
    closing_ = true;
    if (reading_.joinable()) reading_.join();
  }

 private:
  std::vector<nlohmann::json> events_locked(const std::string& type) const {
    std::vector<nlohmann::json> found;
    std::istringstream lines(stream_);
    std::string line, current;
    while (std::getline(lines, line)) {
      if (line.rfind("event: ", 0) == 0) current = line.substr(7);
      if (line.rfind("data: ", 0) == 0 && current == type) {
        auto data = nlohmann::json::parse(line.substr(6), nullptr, false);
        if (!data.is_discarded()) found.push_back(std::move(data));
      }
    }
    return found;
  }

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::string stream_;
  bool ended_ = false;
  std::atomic<bool> closing_{false};
  std::thread reading_;
};

// Answers the prompt (a method event) of run `run` with `value`.
inline httplib::Result answer_prompt(int port, int run, const nlohmann::json& prompt, const nlohmann::json& value) {
  return ask(port, "POST", "/api/methods/answer", {{"run", run}, {"prompt", prompt["prompt"]}, {"answer", value}});
}

// The loop test started from `page` and taken to a loop current fixed at 20 mA: the run's number and the
// prompt that says the current is fixed; nothing when the run did not get there.
struct LoopAtTwentyMilliamps {
  int run;
  nlohmann::json fixed;
};
inline std::optional<LoopAtTwentyMilliamps> loop_test_at_20_ma(int port, Page& page) {
  const auto started = ask(port, "POST", "/api/methods/start", {{"name", "loop_test"}});
  if (!started || started->status != 200) return std::nullopt;
  const int run = nlohmann::json::parse(started->body)["run"];
  const auto warning = page.wait_for("method", event_of_run(run, "acknowledge"));
  if (!warning) return std::nullopt;
  answer_prompt(port, run, *warning, true);
  const auto level = page.wait_for("method", event_of_run(run, "select", (*warning)["prompt"]));
  if (!level) return std::nullopt;
  answer_prompt(port, run, *level, 1);
  const auto fixed = page.wait_for("method", event_of_run(run, "acknowledge", (*level)["prompt"]));
  if (!fixed) return std::nullopt;
  return LoopAtTwentyMilliamps{run, *fixed};
}

}  // namespace qirtest
