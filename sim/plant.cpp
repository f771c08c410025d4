#include "sim/plant.h"

#include <sys/resource.h>

#include <algorithm>
#include <asio/post.hpp>
#include <cctype>
#include <stdexcept>

#include "sim/plant_devices.h"

namespace sim {

// The devices behind one port: one alone at polling address 0, or up to 15 on a multidrop loop, where each
// hears every frame and answers only its own address (a short frame's polling address, a long frame's
// unique address, command 11's tag). An address nobody holds gets no answer.
class Plant::Line final : public hart::FrameResponder {
 public:
  void add(PlantDevice& device) { devices_.push_back(&device); }

  Answer answer(const hart::Frame& request) override {
    for (PlantDevice* device : devices_) {
      Answer answer = device->simulator->device().answer(request);
      if (answer.reply) return answer;
    }
    return {};
  }
  Answer answer_damaged(const hart::FrameError& error) override {
    for (PlantDevice* device : devices_) {
      Answer answer = device->simulator->device().answer_damaged(error);
      if (answer.reply) return answer;
    }
    return {};
  }
  std::size_t reply_preambles() override { return devices_.front()->simulator->device().reply_preambles(); }
  // One burst frame a period on the line: the bursting devices take turns.
  std::optional<hart::Frame> burst() override {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
      next_burst_ = (next_burst_ + 1) % devices_.size();
      if (auto frame = devices_[next_burst_]->simulator->device().burst()) return frame;
    }
    return std::nullopt;
  }
  std::chrono::milliseconds burst_period() override { return Device::kBurstPeriod; }

 private:
  std::vector<PlantDevice*> devices_;
  std::size_t next_burst_ = 0;
};

Plant::Plant(PlantOptions options)
    : own_component_(std::make_unique<SharedComponent>(options.component_folder)),
      component_(*own_component_),
      options_(std::move(options)) {
  build();
}

Plant::Plant(SharedComponent& component, PlantOptions options) : component_(component), options_(std::move(options)) {
  build();
}

void Plant::build() {
  if (options_.devices < 1) throw std::invalid_argument("a plant has one device at least");
  const int per_link = options_.multidrop ? kMostOnALoop : 1;
  const int link_count = (options_.devices + per_link - 1) / per_link;
  if (options_.first_port != 0 && options_.first_port + link_count - 1 > 65535) {
    throw std::invalid_argument(std::to_string(link_count) + " ports from " + std::to_string(options_.first_port) +
                                " go beyond port 65535");
  }
  devices_.resize(static_cast<std::size_t>(options_.devices));
  links_.resize(static_cast<std::size_t>(link_count));
  for (int i = 0; i < link_count; ++i) lines_.push_back(std::make_unique<Line>());
  for (int i = 0; i < options_.devices; ++i) {
    PlantDevice& device = devices_[i];
    device.number = i + 1;
    device.link = i / per_link;
    device.polling_address = options_.multidrop ? i % per_link + 1 : 0;
    device.simulator = std::make_unique<Simulator>(component_);
    make_plant_device(*device.simulator, device.number, device.polling_address);
    links_[device.link].devices.push_back(i);
    lines_[device.link]->add(device);
  }
}

Plant::~Plant() {
  close();
  // The cancelled work of the servers refers to them: it runs before they go.
  loop_.restart();
  loop_.run();
}

Plant::PlantDevice* Plant::find(int number) {
  if (number < 1 || number > static_cast<int>(devices_.size())) return nullptr;
  return &devices_[static_cast<std::size_t>(number - 1)];
}

Plant::PlantDevice* Plant::find(const std::string& which) {
  if (!which.empty() && which.size() < 10 &&
      std::all_of(which.begin(), which.end(), [](unsigned char c) { return std::isdigit(c); }))
    return find(std::stoi(which));
  for (auto& device : devices_)
    if (plant_tag_of(device.simulator->device()) == which) return &device;
  return nullptr;
}

void Plant::replace(PlantDevice& device, std::optional<std::uint32_t> device_id) {
  const Variant tag = device.simulator->device().get(L"tag");
  auto replacement = std::make_unique<Simulator>(component_);
  Device& fresh = replacement->device();
  fresh.set(L"device_id", static_cast<std::int32_t>(device_id.value_or(next_replacement_id_++) & 0xFFFFFF));
  fresh.set(L"tag", tag);
  fresh.set(L"polling_address", static_cast<std::int32_t>(device.polling_address));
  fresh.set_process(Seconds(7.0 * device.number), 1.0);
  device.simulator = std::move(replacement);
  ++device.replacements;
}

std::size_t open_files_needed(std::size_t links) {
  // Each link listens on TCP and UDP and holds a client's connection at least (a monitor keeps a session to
  // every link); the control interface and the process's own files (the component, standard streams) take
  // the rest.
  return 3 * links + 64;
}

void raise_open_file_limit(std::size_t needed) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= needed) return;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
    throw std::runtime_error("the system allows this process " + std::to_string(limit.rlim_max) +
                             " open files; serving this plant needs " + std::to_string(needed) +
                             " (raise the hard limit: ulimit -Hn, or LimitNOFILE= for a service)");
  }
  // As far as the hard limit allows: more clients than one a link find room too.
  limit.rlim_cur = limit.rlim_max != RLIM_INFINITY ? limit.rlim_max : std::max<rlim_t>(needed, 4 * needed);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    limit.rlim_cur = needed;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
      throw std::runtime_error("cannot raise the limit of open files to " + std::to_string(needed));
  }
}

void Plant::listen() {
  raise_open_file_limit(open_files_needed(links_.size()));
  for (std::size_t i = 0; i < links_.size(); ++i) {
    hart::HartIpServerOptions server;
    server.address = options_.address;
    server.port = options_.first_port == 0 ? 0 : static_cast<std::uint16_t>(options_.first_port + i);
    servers_.push_back(std::make_unique<hart::HartIpServer>(loop_, *lines_[i], server));
    servers_.back()->listen();
    links_[i].port = servers_.back()->port();
    const bool v6 = options_.address.find(':') != std::string::npos;
    links_[i].url =
        "hart-ip://" + (v6 ? "[" + options_.address + "]" : options_.address) + ":" + std::to_string(links_[i].port);
  }
}

void Plant::set_log(hart::HartIpServer::Log log) {
  for (auto& server : servers_) server->set_log(log);
}

void Plant::run() { loop_.run(); }

void Plant::stop() {
  asio::post(loop_, [this] { close(); });
}

void Plant::on_stop(std::function<void()> close) { on_stop_.push_back(std::move(close)); }

void Plant::close() {
  if (closed_) return;
  closed_ = true;
  for (auto& server : servers_) server->close();
  for (auto& close : on_stop_) close();
}

}  // namespace sim
