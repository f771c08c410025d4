#include "tools/qirhost/web/web_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

#include "qirhart/text.h"
#include "tools/qirhost/engine/json/json_input.h"
#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/variable_access.h"
#include "tools/qirhost/web/connection_stream.h"
#include "tools/qirhost/web/event_streams.h"
#include "tools/qirhost/web/method_runs.h"
#include "tools/qirhost/web/page_files.h"
#include "tools/qirhost/web/request_heads.h"
#include "tools/qirhost/web/trend_feed.h"

namespace qirhost::web {
namespace {

constexpr const char* kJson = "application/json";
// The page loads its own files only: no inline script or style, nothing from elsewhere, not framed.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
// The printed report: its own inline style and pictures, no script, nothing from elsewhere.
constexpr const char* kReportPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; frame-ancestors 'none'; base-uri 'none'; "
    "form-action 'none'";
// The threads that answer requests once their heads are here; the event streams hold none of them.
constexpr std::size_t kWorkers = 24;
// A connection kept open is closed after this many requests, or once a request's bytes (its head here
// already) have not all come this long after it began.
constexpr int kRequestsPerConnection = 100;
constexpr std::chrono::seconds kRequestDeadline{30};

void send_json(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(body.dump(), kJson);
}

void send_error(httplib::Response& response, int status, const std::string& message, Json details = Json::object()) {
  details["error"] = message;
  send_json(response, status, details);
}

// As the page asks for them; a page further back of a long trail is asked for with `before`.
constexpr std::int64_t kMostAuditEntries = 1000;

Json body_of(const httplib::Request& request) {
  if (request.body.empty()) return Json::object();
  try {
    return read_json(request.body);
  } catch (const JsonInputError& error) {
    throw RequestError(400, error.where().empty() ? "the body is no JSON: " + error.problem()
                                                  : "the body: " + std::string(error.what()));
  }
}

std::string language_of(const httplib::Request& request, const Json& body = Json::object()) {
  if (auto language = text_member(body, "lang")) return *language;
  return request.has_param("lang") ? request.get_param_value("lang") : "en";
}

// A query parameter that counts (entries, an entry's id): digits, up to `most`; nothing when not given.
std::optional<std::int64_t> count_param(const httplib::Request& request, const char* name, std::int64_t most) {
  if (!request.has_param(name)) return std::nullopt;
  const std::string text = request.get_param_value(name);
  const bool digits = !text.empty() && text.size() <= 18 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoll(text) > most)
    throw RequestError(400, std::string(name) + " must be a whole number from 0 to " + std::to_string(most));
  return std::stoll(text);
}

// Splits at commas and drops empty pieces: "a,,b" gives a and b, "a," gives a, and an empty text
// gives an empty list. After a trailing comma the position equals the size, which find() and
// substr() still accept.
std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find(',', at);
    std::string item = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!item.empty()) items.push_back(item);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return items;
}

// Runs a handler and turns what it throws into an answer: the request's fault 4xx, the device's 502.
template <typename Handler>
httplib::Server::Handler answered(Handler handler) {
  // The handler is captured by value because the server keeps the function long after
  // registration. The std::exception clause stands last: placed earlier it would take each
  // exception derived from it and answer 500.
  return [handler](const httplib::Request& request, httplib::Response& response) {
    try {
      handler(request, response);
    } catch (const RequestError& error) {
      send_error(response, error.status(), error.what(), error.details());
    } catch (const BadInput& error) {
      send_error(response, 400, error.what());
    } catch (const DeviceRefusal& refusal) {
      send_error(response, 502, refusal.what());
    } catch (const std::exception& error) {
      send_error(response, 500, qirhart::describe_error(error));
    }
  };
}

// The library hands each accepted connection to its task queue: passed on at once, on the accepting thread.
class PassedOnAtOnce final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

// The event stream a request on this worker opened: the connection goes to the stream writer once the
// answer's head has gone out.
struct StreamOpening {
  EventStreams* streams;
  EventStreams::Ticket place;
  std::uint64_t after;
  std::shared_ptr<void> keep;  // a device's workbench the stream is of, kept until the stream is adopted
};

// The place in a plant's list that a path under /devices/N/ names.
std::optional<std::size_t> device_of(const std::string& path) {
  constexpr std::string_view kDevices = "/devices/";
  if (path.rfind(kDevices, 0) != 0) return std::nullopt;
  const std::size_t end = path.find('/', kDevices.size());
  const std::string digits = path.substr(kDevices.size(), end == std::string::npos ? end : end - kDevices.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoul(digits);
}
thread_local std::optional<StreamOpening> opened_by_this_worker;

}  // namespace

struct WebServer::Impl {
  Impl(Workbench* workbench, PlantView* plant, DeviceBenches* benches, EventHub& events, AccessGuard guard)
      : workbench(workbench),
        plant(plant),
        benches(benches),
        events(events),
        guard(std::move(guard)),
        heads([this](std::unique_ptr<ClientConnection> connection) { to_worker(std::move(connection)); }),
        streams(events, [workbench] {
          if (workbench) workbench->methods().page_gone();
        }) {}

  // The library's server, with each connection taken from it as it is accepted: its heads are read by the
  // reader of heads, its requests answered on the workers, its event stream written by the stream writer.
  class ConnectionServer final : public httplib::Server {
   public:
    std::function<void(int socket)> accepted;
    // Reads the rest of the request whose head `stream` holds and answers it. `last`: the connection closes
    // after the answer; `closed`: the client asked for that.
    bool answer(httplib::Stream& stream, bool last, bool& closed) {
      return process_request(stream, last, closed, nullptr);
    }

   private:
    bool process_and_close_socket(socket_t socket) override {
      accepted(socket);
      return true;
    }
  };

  void routes();
  void plant_routes();
  void files();
  void event_stream();
  httplib::Server::HandlerResponse screen(const httplib::Request& request, httplib::Response& response);
  void to_worker(std::unique_ptr<ClientConnection> connection);
  void answer(std::unique_ptr<ClientConnection> connection);
  // The workbench a request is for: the one device's, or the plant's device its path names (opened now).
  std::shared_ptr<Workbench> bench_of(const httplib::Request& request);
  // A request of a device's workbench: `handler(workbench, request, response)`, the workbench held meanwhile.
  template <typename Handler>
  httplib::Server::Handler on_bench(Handler handler) {
    return answered([this, handler](const httplib::Request& request, httplib::Response& response) {
      const auto held = bench_of(request);
      handler(*held, request, response);
    });
  }

  Workbench* workbench;    // one device's; none for the plant
  PlantView* plant;        // none for one device
  DeviceBenches* benches;  // with the plant
  EventHub& events;
  AccessGuard guard;
  ConnectionServer server;
  int listening = -1;  // the socket the server listens on, once bound
  std::atomic<bool> stopping{false};
  std::unique_ptr<httplib::ThreadPool> workers;  // while serving
  RequestHeads heads;
  EventStreams streams;
};

WebServer::WebServer(Workbench& workbench, EventHub& events, AccessGuard guard)
    : WebServer(&workbench, nullptr, nullptr, events, std::move(guard)) {}

WebServer::WebServer(PlantView& plant, DeviceBenches& benches, EventHub& events, AccessGuard guard)
    : WebServer(nullptr, &plant, &benches, events, std::move(guard)) {}

WebServer::WebServer(Workbench* workbench, PlantView* plant, DeviceBenches* benches, EventHub& events,
                     AccessGuard guard)
    : impl_(std::make_unique<Impl>(workbench, plant, benches, events, std::move(guard))) {
  Impl::ConnectionServer& server = impl_->server;
  server.new_task_queue = [] { return new PassedOnAtOnce; };
  server.accepted = [this](int socket) {
    auto connection = std::make_unique<ClientConnection>(socket);
    if (!impl_->stopping) impl_->heads.admit(std::move(connection));
  };
  server.set_keep_alive_max_count(kRequestsPerConnection);
  server.set_keep_alive_timeout(kHeadDeadline.count());
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    return impl_->screen(request, response);
  });
  server.set_payload_max_length(4 * 1024 * 1024);
  // An answer's headers and body go out as written: waiting to fill a packet held each answer back for the
  // client's delayed acknowledgement, 40 ms on loopback.
  server.set_tcp_nodelay(true);
  server.set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    impl_->listening = socket;
  });
  impl_->routes();
  impl_->plant_routes();
  impl_->event_stream();
  impl_->files();
}

WebServer::~WebServer() = default;

int WebServer::bind(const std::string& host, int port) {
  // An IPv6 address may come in brackets, which are taken off for the library: "[::1]" becomes
  // "::1". The error messages keep the host as given.
  const std::string bare = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  int bound = port;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port(bare);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + host);
  } else if (!impl_->server.bind_to_port(bare, port)) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  // The library listens with room for 5 connections not yet accepted: pages and scripts that connect in a
  // burst would find connections beyond that dropped. The listening socket gets the system's room instead.
  ::listen(impl_->listening, SOMAXCONN);
  return bound;
}

void WebServer::serve() {
  impl_->workers = std::make_unique<httplib::ThreadPool>(kWorkers);
  impl_->server.listen_after_bind();
  // Nothing is accepted any more: what waits is closed, what is being answered ends (every wait for a
  // client ends at the stop), and then the streams.
  impl_->heads.stop();
  impl_->workers->shutdown();
  impl_->streams.stop();
}

void WebServer::stop() {
  impl_->stopping = true;
  impl_->server.stop();
}

void WebServer::Impl::to_worker(std::unique_ptr<ClientConnection> connection) {
  auto passed = std::make_shared<std::unique_ptr<ClientConnection>>(std::move(connection));
  workers->enqueue([this, passed] { answer(std::move(*passed)); });
}

void WebServer::Impl::answer(std::unique_ptr<ClientConnection> connection) {
  if (stopping) return;
  const bool last = ++connection->requests >= kRequestsPerConnection;
  bool closed = false;
  const std::optional<std::size_t> length = request_length(connection->received());
  ConnectionStream stream(*connection, stopping, ConnectionStream::Clock::now() + kRequestDeadline);
  opened_by_this_worker.reset();
  const bool answered = server.answer(stream, last, closed);
  if (opened_by_this_worker) {
    StreamOpening opening = std::move(*opened_by_this_worker);
    opened_by_this_worker.reset();
    opening.streams->adopt(std::move(connection), std::move(opening.place), opening.after);
    return;
  }
  // A request answered without its body being read (refused before it) leaves the body behind: the next
  // request begins after it, or, where its end is not known or not here, the connection closes.
  if (!answered || closed || last || stopping || !length || stream.taken() > *length) return;
  const std::size_t left = *length - stream.taken();
  if (connection->received().size() < left) return;
  connection->take(left);
  heads.admit(std::move(connection));
}

AccessGuard& WebServer::guard() { return impl_->guard; }

std::shared_ptr<Workbench> WebServer::Impl::bench_of(const httplib::Request& request) {
  // The one device's lives as long as the server: held by nobody.
  if (workbench) return std::shared_ptr<Workbench>(std::shared_ptr<void>(), workbench);
  const auto device = device_of(request.path);
  if (!device) throw RequestError(404, "no such request: " + request.path);
  auto bench = benches->open(*device);
  return std::shared_ptr<Workbench>(bench, &bench->workbench);
}

// Every request passes here first: the headers every answer carries, then who may ask.
httplib::Server::HandlerResponse WebServer::Impl::screen(const httplib::Request& request, httplib::Response& response) {
  // Every answer goes uncompressed: the library compresses with brotli at its slowest setting, about 1 ms
  // per kB, which made the first page wait longer for compressing than a workbench's link takes to carry the
  // bytes. The request is the library's own, not a constant.
  const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
  response.set_header("Content-Security-Policy", kContentSecurityPolicy);
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("Cache-Control", "no-store");
  const bool api = request.path.rfind("/api/", 0) == 0;
  // The address printed at start carries the token: it becomes the page's cookie, and the address is
  // shown again without it.
  if (!api && request.method == "GET" && request.has_param("token") &&
      guard.token_matches(request.get_param_value("token"))) {
    RequestHeaders headers{
        request.method, request.get_header_value("Host"), request.get_header_value("Origin"), "", "", ""};
    headers.authorization = "Bearer " + request.get_param_value("token");
    if (auto refusal = guard.check(headers, false)) {
      send_error(response, refusal->status, refusal->message);
      return httplib::Server::HandlerResponse::Handled;
    }
    response.set_header("Set-Cookie", guard.cookie());
    response.set_redirect(request.path, 303);
    return httplib::Server::HandlerResponse::Handled;
  }
  const RequestHeaders headers{request.method,
                               request.get_header_value("Host"),
                               request.get_header_value("Origin"),
                               request.get_header_value("Authorization"),
                               request.get_header_value("Cookie"),
                               request.get_header_value("Content-Type")};
  if (auto refusal = guard.check(headers, api)) {
    send_error(response, refusal->status, refusal->message);
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

void WebServer::Impl::routes() {
  if (!workbench && !benches) return;
  // A plant's devices each have their workbench under /devices/N/; one device's is at the top.
  const std::string at = benches ? R"(/devices/\d+)" : "";
  server.Get(at + "/api/identity",
             on_bench([](Workbench& w, const auto& rq, auto& rs) { send_json(rs, 200, w.identity(language_of(rq))); }));
  server.Get(at + R"(/api/icons/(device|manufacturer)\.png)", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               rs.set_content(w.icon(rq.matches[1]), "image/png");
             }));
  server.Get(at + "/api/menus", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               send_json(rs, 200, w.menu_tree(language_of(rq)));
             }));
  server.Get(at + R"(/api/menus/([^/]+))", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               send_json(rs, 200, w.menu(rq.matches[1], language_of(rq), rq.get_param_value("fresh") == "1"));
             }));
  server.Get(at + R"(/api/items/([^/]+))", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               send_json(rs, 200, w.item(rq.matches[1], language_of(rq)));
             }));
  server.Post(at + "/api/read", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                if (!body.contains("names") || !body["names"].is_array() || body["names"].empty())
                  throw RequestError(400, "the body must be {\"names\": [NAME, ...]}");
                std::vector<std::string> names;
                for (const auto& name : body["names"]) {
                  if (!name.is_string()) throw RequestError(400, "\"names\" must list texts");
                  names.push_back(name.get<std::string>());
                }
                send_json(rs, 200, w.read(names, language_of(rq, body)));
              }));
  server.Post(at + "/api/write",
              on_bench([](Workbench& w, const auto& rq, auto& rs) { send_json(rs, 200, w.write(body_of(rq))); }));
  server.Post(at + "/api/check",
              on_bench([](Workbench& w, const auto& rq, auto& rs) { send_json(rs, 200, w.check(body_of(rq))); }));
  server.Get(at + "/api/report.html", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               const std::string page = w.report_page(language_of(rq));
               // The report is a page of its own: its style is inline, and it runs no script at all.
               rs.headers.erase("Content-Security-Policy");
               rs.set_header("Content-Security-Policy", kReportPolicy);
               rs.set_content(page, "text/html; charset=utf-8");
             }));
  server.Get(at + "/api/status",
             on_bench([](Workbench& w, const auto& rq, auto& rs) { send_json(rs, 200, w.status(language_of(rq))); }));

  server.Post(at + "/api/methods/start", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                const auto name = text_member(body, "name");
                if (!name) throw RequestError(400, "the body must be {\"name\": METHOD}");
                send_json(rs, 200, w.methods().start(*name, language_of(rq, body), w.reason_of(body)));
              }));
  server.Post(at + "/api/methods/answer", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                w.methods().answer(body_of(rq));
                send_json(rs, 200, Json::object());
              }));
  server.Post(at + "/api/methods/abort", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                w.methods().abort(body_of(rq));
                send_json(rs, 200, Json::object());
              }));
  server.Get(at + "/api/methods/current",
             on_bench([](Workbench& w, const auto&, auto& rs) { send_json(rs, 200, w.methods().current()); }));

  server.Get(at + "/api/trend", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               send_json(rs, 200, w.trend().state(language_of(rq)));
             }));
  server.Post(at + "/api/trend/start", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                send_json(rs, 200, w.trend().start(body, language_of(rq, body)));
              }));
  server.Post(at + "/api/trend/stop", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                send_json(rs, 200, w.trend().stop(language_of(rq, body)));
              }));
  server.Get(at + "/api/history", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               send_json(rs, 200,
                         w.history(comma_list(rq.get_param_value("vars")), rq.get_param_value("since"),
                                   rq.get_param_value("until")));
             }));

  server.Post(at + "/api/datasets/upload", on_bench([](Workbench& w, const auto&, auto& rs) {
                rs.set_header("Content-Disposition", "attachment; filename=\"configuration.json\"");
                rs.set_content(w.upload_data_set(), kJson);
              }));
  server.Post(at + "/api/datasets/compare", on_bench([](Workbench& w, const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                if (!body.contains("data_set")) throw RequestError(400, "the body must be {\"data_set\": FILE}");
                send_json(rs, 200, w.compare_data_set(body["data_set"], language_of(rq, body)));
              }));
  server.Post(
      at + "/api/datasets/download", on_bench([](Workbench& w, const auto& rq, auto& rs) {
        const Json body = body_of(rq);
        if (!body.contains("data_set")) throw RequestError(400, "the body must be {\"data_set\": FILE}");
        send_json(rs, 200,
                  w.download_data_set(body["data_set"], flag_member(body, "all").value_or(false), language_of(rq, body),
                                      w.reason_of(body), flag_member(body, "dry_run").value_or(false)));
      }));
  server.Get(at + "/api/datasets/current", on_bench([](Workbench& w, const auto&, auto& rs) {
               rs.set_header("Content-Disposition", "attachment; filename=\"configuration.json\"");
               rs.set_content(w.offline_data_set(), kJson);
             }));
  server.Get(at + "/api/audit", on_bench([](Workbench& w, const auto& rq, auto& rs) {
               const auto limit = count_param(rq, "limit", kMostAuditEntries);
               const auto before = count_param(rq, "before", INT64_MAX);
               send_json(rs, 200, w.audit_entries(limit.value_or(100), before));
             }));
}

void WebServer::Impl::plant_routes() {
  if (!plant) return;
  PlantView& p = *plant;
  server.Get("/api/plant/devices", answered([&p](const auto&, auto& rs) { send_json(rs, 200, p.devices()); }));
  server.Get("/api/plant/events", answered([&p](const auto& rq, auto& rs) {
               const auto limit = count_param(rq, "limit", PlantView::kMostEvents);
               try {
                 send_json(rs, 200, p.events(limit.value_or(100)));
               } catch (const store::StoreError& error) {
                 send_error(rs, 503, std::string("the store cannot be read: ") + error.what());
               }
             }));
}

void WebServer::Impl::event_stream() {
  auto open_stream = [](const httplib::Request& request, httplib::Response& response, EventStreams& streams,
                        EventHub& hub, std::shared_ptr<void> keep) {
    std::optional<EventStreams::Ticket> place = streams.reserve(request.remote_addr);
    if (!place)
      return send_error(response, 429,
                        "too many event streams are open (at most " + std::to_string(EventStreams::kPerClient) +
                            " from one address, " + std::to_string(EventStreams::kAtMost) +
                            " in all): close a page first");
    std::uint64_t last = hub.last_id();
    if (request.has_header("Last-Event-ID")) {
      try {
        // A page never has an event not yet published.
        last = std::min<std::uint64_t>(std::stoull(request.get_header_value("Last-Event-ID")), last);
      } catch (const std::exception&) {
        // a page's own number or none: from now on
      }
    }
    auto opening = std::make_shared<std::optional<StreamOpening>>(
        StreamOpening{&streams, std::move(*place), last, std::move(keep)});
    response.set_header("X-Accel-Buffering", "no");
    response.set_chunked_content_provider("text/event-stream", [opening](std::size_t, httplib::DataSink&) {
      // The answer's head has gone out: the rest is the stream writer's, and the library writes no more.
      if (*opening) opened_by_this_worker.emplace(std::move(**opening));
      opening->reset();
      return false;
    });
  };
  server.Get("/api/events", [this, open_stream](const httplib::Request& request, httplib::Response& response) {
    open_stream(request, response, streams, events, nullptr);
  });
  if (!benches) return;
  server.Get(R"(/devices/\d+/api/events)",
             answered([this, open_stream](const httplib::Request& request, httplib::Response& response) {
               auto bench = benches->open(*device_of(request.path));
               open_stream(request, response, bench->streams, bench->events, bench);
             }));
}

void WebServer::Impl::files() {
  // With a plant the page opens on its list.
  const std::string home = plant ? "/plant.html" : "/index.html";
  server.Get(R"(/.*)",
             [home, devices = benches != nullptr](const httplib::Request& request, httplib::Response& response) {
               std::string path = request.path == "/" ? home : request.path;
               // A device's workbench is the page of one device at the device's own path, its API below it.
               if (const auto device = devices ? device_of(request.path) : std::nullopt) {
                 const std::string own = "/devices/" + std::to_string(*device) + "/";
                 if (request.path + "/" == own) return response.set_redirect(own, 303);
                 if (request.path == own) path = "/index.html";
               }
               const PageFile* file = page_file(path);
               if (!file) return send_error(response, 404, "no such page: " + request.path);
               response.set_content(std::string(file->bytes), content_type(path));
             });
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    if (response.body.empty())
      send_error(response, response.status, "no such request: " + request.method + " " + request.path);
  });
}

}  // namespace qirhost::web
