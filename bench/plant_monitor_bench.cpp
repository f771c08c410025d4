// The plant at scale, as "the 2-core machine" runs it: one `qirhost monitor` process, pinned to one core,
// watching 1,000 simulated devices served by one `qirhost serve --devices 1000 --control` process pinned to
// another (a port for each device, or multidrop loops of 15), writing to PostgreSQL and publishing to a
// Mosquitto broker (both of the benchmark's own, on the benchmark's cores). Measured from outside, as an
// operator would: the first poll cycle of every device (to the last first status at an MQTT subscriber),
// the monitor's processor share and resident set over two minutes at a 10 s interval, the time from a fault
// injected through the control interface to its MQTT message at the subscriber, and the readings a second
// the monitor gets into PostgreSQL when polling as fast as it can. Printed as counters, never asserted.
//
// The cores: QIR_BENCH_MONITOR_CORE (default 12) and QIR_BENCH_SERVE_CORE (default 13).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <mosquitto.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_mosquitto.h"
#include "bench/bench_postgres.h"
#include "tools/qirhost/engine/plant/plant_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kDevices = 1000;

int core_from(const char* variable, int fallback) {
  const char* value = std::getenv(variable);
  return value && *value ? std::atoi(value) : fallback;
}

std::vector<std::string> qirhost_args(std::vector<std::string> command) {
  std::vector<std::string> args = {QIRHOST_PROGRAM};
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder)
    args.insert(args.end(), {"--component", folder});
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

std::int64_t unix_ms(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A child process on one core, its standard output and error read line by line on a thread of its own.
class Pinned {
 public:
  Pinned(const std::vector<std::string>& args, int core) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // Made before the fork: the child of a process with threads allocates nothing before exec.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      ::sched_setaffinity(0, sizeof one, &one);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::alarm(900);  // ends by itself should the benchmark be killed
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    reader_ = std::thread([this, o = out[0], e = err[0]] { read(o, e); });
  }
  ~Pinned() {
    stop();
    reader_.join();
  }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Waits until a line of standard output (or, with `err`, of standard error) holds `text`.
  bool wait_for(const std::string& text, bool err, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& line : err ? err_ : out_)
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }
  std::vector<std::string> out_lines() {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err_text() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& line : err_) all += line + "\n";
    return all;
  }

  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));  // past the command's name
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  // VmRSS or VmHWM, in KiB.
  double memory_kib(const std::string& key = "VmRSS:") const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
    return 0;
  }

 private:
  void read(int out, int err) {
    std::string pending[2];
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
          continue;
        }
        pending[i].append(buffer, static_cast<std::size_t>(n));
        std::lock_guard lock(mutex_);
        for (std::size_t end; (end = pending[i].find('\n')) != std::string::npos; pending[i].erase(0, end + 1))
          (i == 0 ? out_ : err_).push_back(pending[i].substr(0, end));
        changed_.notify_all();
      }
    }
  }

  pid_t pid_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> out_, err_;
  std::thread reader_;
};

// Where a served device answers.
struct ServedDevice {
  std::string link;
  int polling_address = 0;
};

// The served plant with its control interface, for the whole program: a port of its own for each device,
// or (multidrop) 15 devices behind each port, as on a multidrop loop.
struct Plant {
  explicit Plant(bool multidrop);

  std::string control =
      (std::filesystem::temp_directory_path() / ("qir-bench-plant-" + std::to_string(std::random_device{}()) + ".sock"))
          .string();
  Pinned serve;
  std::vector<ServedDevice> devices;  // in the order of their numbers

  // The control interface's answer to one request.
  nlohmann::json ask(const nlohmann::json& request) const {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    control.copy(at.sun_path, sizeof at.sun_path - 1);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
      const std::string line = request.dump() + "\n";
      if (::write(socket, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        char c;
        while (::read(socket, &c, 1) == 1 && c != '\n') answer += c;
      }
    }
    ::close(socket);
    return answer.empty() ? nlohmann::json{{"ok", false}} : nlohmann::json::parse(answer);
  }

  static std::string tag(int device) {
    std::string number = std::to_string(device);
    return "FT-" + std::string(number.size() < 4 ? 4 - number.size() : 0, '0') + number;
  }
};

std::vector<std::string> serve_args(const std::string& control, bool multidrop) {
  std::vector<std::string> command = {"serve",     "--devices",   std::to_string(kDevices),
                                      "--hart-ip", "127.0.0.1:0", "--control",
                                      control,     "--duration",  "900"};
  if (multidrop) command.push_back("--multidrop");
  return qirhost_args(command);
}

// Each output line is a link and the devices on it: `URL ADDRESS=TAG...`.
Plant::Plant(bool multidrop) : serve(serve_args(control, multidrop), core_from("QIR_BENCH_SERVE_CORE", 13)) {
  if (!serve.wait_for("control " + control, false, 60s))
    throw std::runtime_error("serve did not start: " + serve.err_text());
  for (const auto& line : serve.out_lines()) {
    if (line.rfind("hart-ip://", 0) != 0) continue;
    std::istringstream fields(line);
    std::string link, device;
    fields >> link;
    while (fields >> device) devices.push_back({link, std::stoi(device.substr(0, device.find('=')))});
  }
}

Plant& plant(bool multidrop = false) {
  static Plant own_ports(false);
  if (!multidrop) return own_ports;
  static Plant loops(true);
  return loops;
}
qirbench::BenchPostgres& database() {
  static qirbench::BenchPostgres running;
  return running;
}
qirbench::BenchMosquitto& broker() {
  static qirbench::BenchMosquitto running;
  return running;
}

// A subscriber to every device's events and statuses: when each device's first status arrived, and when
// each Failure verdict did, by tag.
class Subscriber {
 public:
  explicit Subscriber(std::uint16_t port) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
      static_cast<Subscriber*>(self)->arrived(message);
    });
    if (mosquitto_connect(client_, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_subscribe(client_, nullptr, "qirhost/devices/+/events", 1) != MOSQ_ERR_SUCCESS ||
        mosquitto_subscribe(client_, nullptr, "qirhost/devices/+/status", 1) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS)
      throw std::runtime_error("the subscriber cannot reach the broker");
  }
  ~Subscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
  }

  // When the `count`th device's first status arrived, or nothing within `limit`.
  std::optional<Clock::time_point> statuses(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return first_status_.size() >= count; })) return std::nullopt;
    std::vector<Clock::time_point> times;
    for (const auto& [tag, time] : first_status_) times.push_back(time);
    std::sort(times.begin(), times.end());
    return times[count - 1];
  }

  // The arrival of `tag`'s next Failure verdict after `since`, or nothing within `limit`.
  std::optional<Clock::time_point> failure(const std::string& tag, Clock::time_point since,
                                           std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> found;
    changed_.wait_for(lock, limit, [&] {
      for (auto [at, end] = failures_.equal_range(tag); at != end; ++at)
        if (at->second >= since) found = at->second;
      return found.has_value();
    });
    return found;
  }

 private:
  void arrived(const mosquitto_message* message) {
    // What the broker kept from an earlier run (the same tags) is no news of this one.
    if (message->retain) return;
    const auto now = Clock::now();
    const std::string topic = message->topic;
    const auto message_json = nlohmann::json::parse(
        std::string(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)), nullptr,
        false);
    std::lock_guard lock(mutex_);
    if (topic.size() > 7 && topic.compare(topic.size() - 7, 7, "/status") == 0) {
      first_status_.emplace(topic, now);
    } else if (!message_json.is_discarded() && message_json.value("kind", "") == "verdict" &&
               message_json.value("verdict", "") == "Failure") {
      failures_.emplace(message_json["device"].value("tag", ""), now);
    }
    changed_.notify_all();
  }

  mosquitto* client_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Clock::time_point> first_status_;
  std::multimap<std::string, Clock::time_point> failures_;
};

// One question to the store's database, answered as numbers.
std::vector<double> query(const std::string& sql) {
  PGconn* connection = PQconnectdb(database().url().c_str());
  std::vector<double> row;
  if (PQstatus(connection) == CONNECTION_OK) {
    PGresult* result = PQexec(connection, sql.c_str());
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
      for (int i = 0; i < PQnfields(result); ++i)
        row.push_back(PQgetisnull(result, 0, i) ? 0.0 : std::atof(PQgetvalue(result, 0, i)));
    PQclear(result);
  }
  PQfinish(connection);
  return row;
}

struct Polled {
  double readings = 0;
  double polls = 0;
};

// The readings and polls of the polls begun from `from` until `to` (Unix milliseconds), once the writer's
// last batch of them went (a second on). Samples are kept one row per reading, each poll its loop current
// and the variables command 3 gave.
Polled polled_between(std::int64_t from, std::int64_t to) {
  std::this_thread::sleep_for(2s);
  const auto row = query(
      "SELECT count(*), count(*) FILTER (WHERE variable = 'loop_current') FROM samples "
      "WHERE time >= " +
      std::to_string(from) + " AND time < " + std::to_string(to));
  return row.size() == 2 ? Polled{row[0], row[1]} : Polled{};
}

std::filesystem::path plant_file(const Plant& served, double interval) {
  qirhost::plant::Plant polled;
  polled.poll_interval = interval;
  for (int n = 1; n <= kDevices; ++n) {
    qirhost::plant::PlantDevice device;
    device.tag = Plant::tag(n);
    device.link = served.devices.at(static_cast<std::size_t>(n - 1)).link;
    device.polling_address = served.devices.at(static_cast<std::size_t>(n - 1)).polling_address;
    polled.devices.push_back(device);
  }
  const auto file =
      std::filesystem::temp_directory_path() / ("qir-bench-plant-" + std::to_string(::getpid()) + ".json");
  qirhost::plant::write_plant(file, polled);
  return file;
}

// `qirhost monitor` on its core, once it said what it watches.
std::unique_ptr<Pinned> start_monitor(const std::filesystem::path& file, const std::string& interval) {
  auto monitor =
      std::make_unique<Pinned>(qirhost_args({"monitor", "--plant", file.string(), "--store", database().url(), "--mqtt",
                                             broker().url(), "--interval", interval}),
                               core_from("QIR_BENCH_MONITOR_CORE", 12));
  if (!monitor->wait_for("watching ", true, 60s)) throw std::runtime_error("no monitor: " + monitor->err_text());
  return monitor;
}

// What the monitor said on standard error besides what it watches (a link's session replaced, the store or
// the broker away): counted, and shown, since a figure measured meanwhile means less.
void count_notices(benchmark::State& state, Pinned& monitor) {
  monitor.stop();
  std::istringstream lines(monitor.err_text());
  int notices = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("watching ") != std::string::npos || line.find("MQTT: connected") != std::string::npos) continue;
    if (++notices <= 5) std::fprintf(stderr, "%s\n", line.c_str());
  }
  state.counters["monitor_notices"] = notices;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// At the plant's 10 s interval: the first cycle, a minute of steady polling, faults to the subscriber.
// The argument: 0 a port for each device, 1 multidrop loops of 15 (67 links, one request at a time each).
void BM_MonitorAThousandDevices(benchmark::State& state) {
  for (auto _ : state) {
    Plant& served = plant(state.range(0) == 1);
    if (served.devices.size() != kDevices) {
      state.SkipWithError("serve --devices printed fewer devices than asked");
      return;
    }
    Subscriber subscriber(broker().port());
    const auto file = plant_file(served, 10);
    const std::int64_t began = unix_ms(std::chrono::system_clock::now());
    auto monitor = start_monitor(file, "10");
    const auto watching = Clock::now();

    // Every device is due at once at the start: the first cycle is all 1,000 polled as fast as they go,
    // each connection and session opened on the way. It ends with the last device's first status at the
    // subscriber (the monitor publishes a status when it changed, and the first poll changes every one).
    const auto last_status = subscriber.statuses(kDevices, 30s);
    if (!last_status) {
      state.SkipWithError(("not every device's status within 30 s: " + monitor->err_text()).c_str());
      return;
    }
    state.counters["first_cycle_s"] = std::chrono::duration<double>(*last_status - watching).count();
    // A poll's sample carries the time its poll began: how far apart the cycle's polls began.
    const auto starts =
        query("SELECT min(t), max(t) FROM (SELECT device_id, min(time) AS t FROM samples WHERE time >= " +
              std::to_string(began) + " GROUP BY device_id) AS firsts");
    if (starts.size() == 2) state.counters["first_cycle_starts_spread_s"] = (starts[1] - starts[0]) / 1000.0;

    // Steady polling: the processor share and memory over a minute, faults injected meanwhile.
    std::this_thread::sleep_for(10s);
    const double cpu_before = monitor->cpu_seconds();
    const auto window = Clock::now();
    const std::int64_t window_ms = unix_ms(std::chrono::system_clock::now());
    std::vector<double> latencies;
    std::mt19937 random(7);
    // Each fault at a time uniform over an interval: the polls of a cycle go out together, so a fault
    // injected right after the previous one's message would always wait nearly a whole interval.
    const int faulty[] = {101, 207, 313, 419, 525, 631, 737, 843, 949, 155};
    for (int device : faulty) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 10000));
      const auto injected = Clock::now();
      served.ask({{"op", "set_status"}, {"device", device}, {"byte", "device_status"}, {"bits", "0x80"}});
      if (auto arrived = subscriber.failure(Plant::tag(device), injected, 15s))
        latencies.push_back(std::chrono::duration<double, std::milli>(*arrived - injected).count());
      served.ask({{"op", "clear_status"}, {"device", device}, {"byte", "device_status"}, {"bits", "0x80"}});
    }
    const auto still = window + 70s;
    if (Clock::now() < still) std::this_thread::sleep_until(still);
    const double seconds = std::chrono::duration<double>(Clock::now() - window).count();
    const std::int64_t window_end_ms = unix_ms(std::chrono::system_clock::now());
    state.counters["steady_cpu_percent"] = 100.0 * (monitor->cpu_seconds() - cpu_before) / seconds;
    state.counters["rss_MiB"] = monitor->memory_kib() / 1024.0;
    state.counters["rss_KB_per_device"] = monitor->memory_kib() * 1.024 / kDevices;
    state.counters["peak_rss_MiB"] = monitor->memory_kib("VmHWM:") / 1024.0;
    state.counters["readings_per_s"] = polled_between(window_ms, window_end_ms).readings / seconds;
    state.counters["monitor_cpu_s_since_start"] = monitor->cpu_seconds();
    state.counters["faults_seen"] = static_cast<double>(latencies.size());
    state.counters["faults_injected"] = static_cast<double>(std::size(faulty));
    state.counters["fault_to_mqtt_median_ms"] = median(latencies);
    state.counters["fault_to_mqtt_worst_ms"] =
        latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    count_notices(state, *monitor);
    std::filesystem::remove(file);
  }
}
BENCHMARK(BM_MonitorAThousandDevices)->ArgName("multidrop")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// As fast as the monitor polls (the shortest interval it takes): the readings a second it gets into
// PostgreSQL through its batching writer, and the processor share that costs.
void BM_MonitorStoreRate(benchmark::State& state) {
  for (auto _ : state) {
    if (plant().devices.size() != kDevices) {
      state.SkipWithError("serve --devices printed fewer devices than asked");
      return;
    }
    const auto file = plant_file(plant(), 0.1);
    auto monitor = start_monitor(file, "0.1");
    std::this_thread::sleep_for(5s);
    const std::int64_t from = unix_ms(std::chrono::system_clock::now());
    const double cpu_before = monitor->cpu_seconds();
    const double serve_before = plant().serve.cpu_seconds();
    const auto window = Clock::now();
    std::this_thread::sleep_for(20s);
    const double seconds = std::chrono::duration<double>(Clock::now() - window).count();
    const double monitor_cpu = 100.0 * (monitor->cpu_seconds() - cpu_before) / seconds;
    const double serve_cpu = 100.0 * (plant().serve.cpu_seconds() - serve_before) / seconds;
    const Polled polled = polled_between(from, unix_ms(std::chrono::system_clock::now()));
    state.counters["readings_per_s"] = polled.readings / seconds;
    state.counters["polls_per_s"] = polled.polls / seconds;
    state.counters["monitor_cpu_percent"] = monitor_cpu;
    state.counters["serve_cpu_percent"] = serve_cpu;
    state.counters["rss_MiB"] = monitor->memory_kib() / 1024.0;
    count_notices(state, *monitor);
    std::filesystem::remove(file);
  }
}
BENCHMARK(BM_MonitorStoreRate)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
