// The workbench's HTTP side: the page's files, the JSON API under /api/ and the event stream, every request
// first checked by the access guard, every answer with headers that keep the page to its own files.
#pragma once

#include <memory>
#include <string>

#include "tools/qirhost/web/access_guard.h"
#include "tools/qirhost/web/device_benches.h"
#include "tools/qirhost/web/event_hub.h"
#include "tools/qirhost/web/plant_view.h"
#include "tools/qirhost/web/workbench.h"

namespace qirhost::web {

class WebServer {
 public:
  WebServer(Workbench& workbench, EventHub& events, AccessGuard guard);
  // The plant's list instead of one device's workbench: the page opens on it, its API under /api/plant/;
  // each device's workbench under /devices/N/ (N its place in the list), its API under /devices/N/api/.
  WebServer(PlantView& plant, DeviceBenches& benches, EventHub& events, AccessGuard guard);
  ~WebServer();

  // Binds to the address; answers the port (the one chosen when `port` is 0). Throws std::runtime_error
  // when the address cannot be bound.
  int bind(const std::string& host, int port);
  // Serves until stop(); call on a thread of its own.
  void serve();
  void stop();
  AccessGuard& guard();

 private:
  WebServer(Workbench* workbench, PlantView* plant, DeviceBenches* benches, EventHub& events, AccessGuard guard);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qirhost::web
