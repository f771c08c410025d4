#include "tools/qirhost/web/web_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>

#include "qirhart/text.h"
#include "tools/qirhost/engine/variable_access.h"
#include "tools/qirhost/web/method_runs.h"
#include "tools/qirhost/web/page_files.h"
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
// Several pages each hold a worker with their event stream; requests need the rest.
constexpr std::size_t kWorkers = 24;

void send_json(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(body.dump(), kJson);
}

void send_error(httplib::Response& response, int status, const std::string& message, Json details = Json::object()) {
  details["error"] = message;
  send_json(response, status, details);
}

Json body_of(const httplib::Request& request) {
  if (request.body.empty()) return Json::object();
  try {
    return Json::parse(request.body);
  } catch (const Json::parse_error& error) {
    throw RequestError(400, std::string("the body is no JSON: ") + error.what());
  }
}

std::string language_of(const httplib::Request& request, const Json& body = Json::object()) {
  if (body.is_object() && body.contains("lang") && body["lang"].is_string()) return body["lang"].get<std::string>();
  return request.has_param("lang") ? request.get_param_value("lang") : "en";
}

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

}  // namespace

struct WebServer::Impl {
  Impl(Workbench& workbench, EventHub& events, AccessGuard guard)
      : workbench(workbench), events(events), guard(std::move(guard)) {}

  void routes();
  void files();
  void event_stream();
  httplib::Server::HandlerResponse screen(const httplib::Request& request, httplib::Response& response);

  Workbench& workbench;
  EventHub& events;
  AccessGuard guard;
  httplib::Server server;
  int listening = -1;  // the socket the server listens on, once bound
};

WebServer::WebServer(Workbench& workbench, EventHub& events, AccessGuard guard)
    : impl_(std::make_unique<Impl>(workbench, events, std::move(guard))) {
  httplib::Server& server = impl_->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    return impl_->screen(request, response);
  });
  server.set_payload_max_length(4 * 1024 * 1024);
  server.set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    impl_->listening = socket;
  });
  impl_->routes();
  impl_->event_stream();
  impl_->files();
}

WebServer::~WebServer() = default;

int WebServer::bind(const std::string& host, int port) {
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

void WebServer::serve() { impl_->server.listen_after_bind(); }

void WebServer::stop() { impl_->server.stop(); }

AccessGuard& WebServer::guard() { return impl_->guard; }

// Every request passes here first: the headers every answer carries, then who may ask.
httplib::Server::HandlerResponse WebServer::Impl::screen(const httplib::Request& request, httplib::Response& response) {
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
  Workbench& w = workbench;
  server.Get("/api/identity",
             answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.identity(language_of(rq))); }));
  server.Get(R"(/api/icons/(device|manufacturer)\.png)",
             answered([&w](const auto& rq, auto& rs) { rs.set_content(w.icon(rq.matches[1]), "image/png"); }));
  server.Get("/api/menus",
             answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.menu_tree(language_of(rq))); }));
  server.Get(R"(/api/menus/([^/]+))", answered([&w](const auto& rq, auto& rs) {
               send_json(rs, 200, w.menu(rq.matches[1], language_of(rq), rq.get_param_value("fresh") == "1"));
             }));
  server.Get(R"(/api/items/([^/]+))",
             answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.item(rq.matches[1], language_of(rq))); }));
  server.Post("/api/read", answered([&w](const auto& rq, auto& rs) {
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
  server.Post("/api/write", answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.write(body_of(rq))); }));
  server.Post("/api/check", answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.check(body_of(rq))); }));
  server.Get("/api/report.html", answered([&w](const auto& rq, auto& rs) {
               const std::string page = w.report_page(language_of(rq));
               // The report is a page of its own: its style is inline, and it runs no script at all.
               rs.headers.erase("Content-Security-Policy");
               rs.set_header("Content-Security-Policy", kReportPolicy);
               rs.set_content(page, "text/html; charset=utf-8");
             }));
  server.Get("/api/status",
             answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.status(language_of(rq))); }));

  server.Post("/api/methods/start", answered([&w](const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                if (!body.contains("name") || !body["name"].is_string())
                  throw RequestError(400, "the body must be {\"name\": METHOD}");
                send_json(rs, 200,
                          w.methods().start(body["name"].get<std::string>(), language_of(rq, body), w.reason_of(body)));
              }));
  server.Post("/api/methods/answer", answered([&w](const auto& rq, auto& rs) {
                w.methods().answer(body_of(rq));
                send_json(rs, 200, Json::object());
              }));
  server.Post("/api/methods/abort", answered([&w](const auto& rq, auto& rs) {
                w.methods().abort(body_of(rq));
                send_json(rs, 200, Json::object());
              }));
  server.Get("/api/methods/current",
             answered([&w](const auto&, auto& rs) { send_json(rs, 200, w.methods().current()); }));

  server.Get("/api/trend",
             answered([&w](const auto& rq, auto& rs) { send_json(rs, 200, w.trend().state(language_of(rq))); }));
  server.Post("/api/trend/start", answered([&w](const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                send_json(rs, 200, w.trend().start(body, language_of(rq, body)));
              }));
  server.Post("/api/trend/stop", answered([&w](const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                send_json(rs, 200, w.trend().stop(language_of(rq, body)));
              }));
  server.Get("/api/history", answered([&w](const auto& rq, auto& rs) {
               send_json(rs, 200,
                         w.history(comma_list(rq.get_param_value("vars")), rq.get_param_value("since"),
                                   rq.get_param_value("until")));
             }));

  server.Post("/api/datasets/upload", answered([&w](const auto&, auto& rs) {
                rs.set_header("Content-Disposition", "attachment; filename=\"configuration.json\"");
                rs.set_content(w.upload_data_set(), kJson);
              }));
  server.Post("/api/datasets/compare", answered([&w](const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                if (!body.contains("data_set")) throw RequestError(400, "the body must be {\"data_set\": FILE}");
                send_json(rs, 200, w.compare_data_set(body["data_set"], language_of(rq, body)));
              }));
  server.Post("/api/datasets/download", answered([&w](const auto& rq, auto& rs) {
                const Json body = body_of(rq);
                if (!body.contains("data_set")) throw RequestError(400, "the body must be {\"data_set\": FILE}");
                send_json(rs, 200,
                          w.download_data_set(body["data_set"], body.value("all", false), language_of(rq, body),
                                              w.reason_of(body), body.value("dry_run", false)));
              }));
  server.Get("/api/datasets/current", answered([&w](const auto&, auto& rs) {
               rs.set_header("Content-Disposition", "attachment; filename=\"configuration.json\"");
               rs.set_content(w.offline_data_set(), kJson);
             }));
  server.Get("/api/audit", answered([&w](const auto& rq, auto& rs) {
               std::size_t limit = 100;
               if (rq.has_param("limit")) {
                 try {
                   limit = std::stoul(rq.get_param_value("limit"));
                 } catch (const std::exception&) {
                   throw RequestError(400, "limit must be a number of entries");
                 }
               }
               send_json(rs, 200, w.audit_entries(limit));
             }));
}

void WebServer::Impl::event_stream() {
  server.Get("/api/events", [this](const httplib::Request& request, httplib::Response& response) {
    std::uint64_t last = events.last_id();
    if (request.has_header("Last-Event-ID")) {
      try {
        last = std::stoull(request.get_header_value("Last-Event-ID"));
      } catch (const std::exception&) {
        // a page's own number or none: from now on
      }
    }
    events.stream_opened();
    auto position = std::make_shared<std::uint64_t>(last);
    response.set_header("X-Accel-Buffering", "no");
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, position](std::size_t, httplib::DataSink& sink) {
          // A short wait, so that a closed page is noticed at the next write within a second or two.
          const auto got = events.after(*position, std::chrono::seconds(1));
          if (events.closed()) return false;
          std::string text = got.empty() ? ": still here\n\n" : "";
          for (const auto& event : got) {
            text += stream_text(event);
            *position = event.id;
          }
          return sink.write(text.data(), text.size());
        },
        [this](bool) {
          events.stream_closed();
          workbench.methods().page_gone();
        });
  });
}

void WebServer::Impl::files() {
  server.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
    const std::string path = request.path == "/" ? "/index.html" : request.path;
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
