// A simulated plant: many simulated flowmeters (sim/plant_devices.h) served over HART-IP, one port per
// device or, as on multidrop loops, up to 15 devices at polling addresses 1 to 15 behind one port, all on
// one event loop (one thread however many devices). The devices share one session of the component
// (sim/shared_component.h); each keeps its own values.
//
// Use: construct, listen(), then run() on the thread that serves (or the thread of your choice); stop()
// from any thread ends run(). Changes reach the devices on the loop's thread: post() them there (the control
// interface, sim/plant_control.h, does).
#pragma once

#include <asio/io_context.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hart/hart_ip_server.h"
#include "sim/simulator.h"

namespace sim {

struct PlantOptions {
  int devices = 1;
  bool multidrop = false;  // 15 devices a port, at polling addresses 1 to 15
  std::string address = "127.0.0.1";
  std::uint16_t first_port = hart::ip::kPort;  // the links take consecutive ports from here; 0: free ports
  // Where the component is, for the constructor that loads it.
  std::filesystem::path component_folder;
};

class Plant {
 public:
  static constexpr int kMostOnALoop = 15;

  // Builds the devices (the component loaded once for all). Throws std::invalid_argument for a count
  // below 1 or ports beyond 65535.
  explicit Plant(PlantOptions options);
  // On a component loaded already (tests keep one for many plants); `component` outlives the plant.
  Plant(SharedComponent& component, PlantOptions options);
  ~Plant();

  // Raises the open-file limit as far as the links need and the system allows, then listens on every
  // link. Throws std::runtime_error naming what failed: a port taken, too low a limit of open files.
  void listen();

  struct PlantDevice {
    int number = 0;  // 1 to N
    int link = 0;    // index into links()
    int polling_address = 0;
    std::unique_ptr<Simulator> simulator;
    int replacements = 0;  // how often another device took its place
  };
  struct PlantLink {
    std::string url;  // "hart-ip://127.0.0.1:5094"
    std::uint16_t port = 0;
    std::vector<int> devices;  // indices into devices(), by polling address
  };
  const std::vector<PlantLink>& links() const { return links_; }
  std::vector<PlantDevice>& devices() { return devices_; }
  // The device of that number (1 to N) or, for anything else, the one whose tag is `which` now.
  PlantDevice* find(const std::string& which);
  PlantDevice* find(int number);
  // Puts another device at the place of `device`: a new device id (`device_id`, or the next free one),
  // the same tag, link and polling address, otherwise as it leaves the factory.
  void replace(PlantDevice& device, std::optional<std::uint32_t> device_id = std::nullopt);

  // Lines for people: a client that does something a server notes.
  void set_log(hart::HartIpServer::Log log);

  asio::io_context& loop() { return loop_; }
  // Serves until stop(), on the calling thread.
  void run();
  // Ends run(): every link stops listening and lets its clients go, and what else serves on the loop is
  // ended by the callbacks given to on_stop(); callable from any thread.
  void stop();
  void on_stop(std::function<void()> close);

 private:
  class Line;
  void build();
  void close();  // on the loop's thread

  std::unique_ptr<SharedComponent> own_component_;
  SharedComponent& component_;
  PlantOptions options_;
  asio::io_context loop_;
  std::vector<PlantDevice> devices_;
  std::vector<std::unique_ptr<Line>> lines_;
  std::vector<PlantLink> links_;
  std::vector<std::unique_ptr<hart::HartIpServer>> servers_;
  std::uint32_t next_replacement_id_ = 0x800000;
  std::vector<std::function<void()>> on_stop_;
  bool closed_ = false;
};

// The number of open files `links` HART-IP links need (listening sockets, clients, the process's own).
std::size_t open_files_needed(std::size_t links);
// Raises the soft limit of open files to the hard limit when it is below `needed`; throws
// std::runtime_error saying the system's limit and what is needed when the hard limit is below it.
void raise_open_file_limit(std::size_t needed);

}  // namespace sim
