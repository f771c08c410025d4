// `qirhost serve --devices 1000`, the process a plant's monitor and its tests poll: the time to its last
// line, its memory (resident set) and processor share idle, and with a HART-IP session to every device while
// each is read (command 3 by its unique address) once a second and then as fast as one client asks.
// Printed as counters, never asserted.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hart/frame.h"
#include "hart/hart_ip.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevices = 1000;

// The served plant: its pid and the ports of its links, from the lines it prints.
struct Served {
  pid_t pid = -1;
  std::vector<std::uint16_t> ports;
  double startup_seconds = 0;
  explicit Served(int devices) {
    int out[2];
    if (pipe(out) != 0) return;
    const auto started = Clock::now();
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      const std::string count = std::to_string(devices);
      std::vector<std::string> args = {QIRHOST_PROGRAM};
      if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) {
        args.insert(args.end(), {"--component", folder});
      }
      args.insert(args.end(), {"serve", "--devices", count, "--hart-ip", "127.0.0.1:0", "--duration", "300"});
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[512];
    while (static_cast<int>(ports.size()) < devices && std::fgets(line, sizeof line, lines)) {
      const std::string text(line);
      const auto colon = text.find(':', text.find("//"));
      ports.push_back(static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1))));
    }
    startup_seconds = std::chrono::duration<double>(Clock::now() - started).count();
  }
  ~Served() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  double rss_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
  }
};

// One HART-IP session over TCP, blocking: a request, then its whole answer.
class Session {
 public:
  Session(std::uint16_t port, std::uint32_t device_id) : device_id_(device_id) {
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    ok_ = exchange(hart::ip::kSessionInitiate, hart::ip::encode_body({1, 60000}));
  }
  ~Session() { close(socket_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool ok() const { return ok_; }
  // Command 3 by the device's unique address.
  bool poll() {
    hart::Frame request;
    request.address = hart::Address::unique(126, 82, device_id_);
    request.command = 3;
    return exchange(hart::ip::kTokenPassing, hart::encode_frame(request));
  }

 private:
  bool exchange(std::uint8_t id, hart::Bytes body) {
    hart::ip::Message message;
    message.header.id = id;
    message.header.sequence = ++sequence_;
    message.body = std::move(body);
    const hart::Bytes bytes = hart::ip::encode(message);
    if (send(socket_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return false;
    std::uint8_t header[hart::ip::kHeaderSize];
    if (!read_all(header, sizeof header)) return false;
    const auto parsed = hart::ip::parse_header(hart::ByteView(header, sizeof header));
    std::vector<std::uint8_t> rest(parsed.length > sizeof header ? parsed.length - sizeof header : 0);
    return read_all(rest.data(), rest.size()) && parsed.status == hart::ip::kSuccess;
  }
  bool read_all(std::uint8_t* into, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
      const ssize_t n = recv(socket_, into + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  int socket_ = -1;
  std::uint32_t device_id_;
  std::uint16_t sequence_ = 0;
  bool ok_ = false;
};

// Reads every device once each `period` (or back to back with a zero period) for `seconds`; answers the
// server's processor share over that time and the reads a second.
std::pair<double, double> poll_all(Served& served, std::vector<std::unique_ptr<Session>>& sessions, double seconds,
                                   std::chrono::milliseconds period) {
  const double cpu_before = served.cpu_seconds();
  const auto start = Clock::now();
  const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  long reads = 0;
  while (Clock::now() < until) {
    const auto round = Clock::now();
    for (auto& session : sessions) reads += session->poll() ? 1 : 0;
    std::this_thread::sleep_until(round + period);
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return {100.0 * (served.cpu_seconds() - cpu_before) / elapsed, reads / elapsed};
}

void BM_ServeAThousandDevices(benchmark::State& state) {
  for (auto _ : state) {
    Served served(kDevices);
    if (static_cast<int>(served.ports.size()) != kDevices) {
      state.SkipWithError("serve --devices printed fewer links than devices");
      return;
    }
    state.counters["startup_s"] = served.startup_seconds;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double idle_cpu_before = served.cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["idle_cpu_percent"] = 100.0 * (served.cpu_seconds() - idle_cpu_before) / 5.0;
    state.counters["idle_rss_MiB"] = served.rss_kib() / 1024.0;

    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < kDevices; ++i)
      sessions.push_back(std::make_unique<Session>(served.ports[i], 0x100001u + static_cast<unsigned>(i)));
    for (const auto& session : sessions) {
      if (!session->ok()) {
        state.SkipWithError("a device refused its session");
        return;
      }
    }
    auto [each_second_cpu, each_second_reads] = poll_all(served, sessions, 10.0, std::chrono::milliseconds(1000));
    state.counters["polled_1Hz_cpu_percent"] = each_second_cpu;
    state.counters["polled_1Hz_reads_per_s"] = each_second_reads;
    state.counters["polled_rss_MiB"] = served.rss_kib() / 1024.0;
    auto [flat_out_cpu, flat_out_reads] = poll_all(served, sessions, 5.0, std::chrono::milliseconds(0));
    state.counters["flat_out_cpu_percent"] = flat_out_cpu;
    state.counters["flat_out_reads_per_s"] = flat_out_reads;
  }
}
BENCHMARK(BM_ServeAThousandDevices)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
