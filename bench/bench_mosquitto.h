// A Mosquitto broker for a benchmark: Debian's /usr/sbin/mosquitto with a configuration of its own in a
// temporary folder, anonymous logins, no persistence, on a free port of 127.0.0.1. As root it stays root (it
// would drop to the `mosquitto` user, who cannot read the folder). Stopped and removed at the end of the
// program; a broker outliving its program (the program killed) ends by itself after ten minutes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace qirbench {

class BenchMosquitto {
 public:
  BenchMosquitto() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("qir-bench-mosquitto-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    port_ = free_port();
    const std::string configuration = (folder_ / "mosquitto.conf").string();
    {
      std::ofstream out(configuration);
      out << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence false\n"
          << "max_queued_messages 100000\nlog_dest stderr\nlog_type error\nlog_type warning\n";
      if (::getuid() == 0) out << "user root\n";
    }
    const int log = ::open((folder_ / "mosquitto.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::close_range(3, ~0U, 0);
      ::alarm(600);
      ::execl("/usr/sbin/mosquitto", "mosquitto", "-c", configuration.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!takes_connections()) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
        pid_ = -1;
        throw std::runtime_error("mosquitto did not start on port " + std::to_string(port_));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~BenchMosquitto() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchMosquitto(const BenchMosquitto&) = delete;
  BenchMosquitto& operator=(const BenchMosquitto&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  pid_t pid() const { return pid_; }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }
  // The system's choice for a socket bound and closed again.
  static std::uint16_t free_port() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = loopback(0);
    ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t size = sizeof at;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &size);
    ::close(probe);
    return ntohs(at.sin_port);
  }
  bool takes_connections() const {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = loopback(port_);
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(client);
    return connected;
  }

  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace qirbench
