/*
 * Runs a real mosquitto broker on loopback as a child process for tests. The constructor picks a
 * port, writes whatever certificates, password file and configuration the options ask for into one
 * folder, and then starts the broker. Starting forks and polls the port until a connection
 * succeeds; stopping asks the broker to end and reaps it. The port, the folder and the files in it
 * outlast a stop, so a later start brings the broker back at the same address. The process id
 * tells both sides whether a child is running: above zero means yes.
 */
#include "tests/support/mosquitto_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/program.h"

namespace qirtest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
// A broker outliving its test (the test program killed) ends by itself.
constexpr unsigned kLongestRunSeconds = 300;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return at;
}

// A port nothing listens on now: the system's choice for a socket bound and closed again.
std::uint16_t free_port() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at = loopback(0);
  ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t size = sizeof at;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &size);
  ::close(probe);
  return ntohs(at.sin_port);
}

bool takes_connections(std::uint16_t port) {
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at = loopback(port);
  const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  ::close(client);
  return connected;
}

// Throws on any nonzero exit status, with what the tool printed in the message, so setup ends at
// the first tool that fails. `args` must not be empty, as its first element names the tool.
void run_tool(const std::vector<std::string>& args) {
  const ProgramRun run = run_program(args, 30);
  if (run.status != 0) {
    throw std::runtime_error(args[0] + " failed (" + std::to_string(run.status) + "): " + run.err + run.out);
  }
}

}  // namespace

// The port must be known before the configuration is written, and the files the configuration
// names must exist before the broker reads it.
MosquittoBroker::MosquittoBroker(MosquittoOptions options) : options_(std::move(options)), port_(free_port()) {
  if (options_.tls) make_certificates();
  if (!options_.users.empty()) make_password_file();
  write_configuration();
  start();
}

MosquittoBroker::~MosquittoBroker() { stop(); }

void MosquittoBroker::write_configuration() const {
  const auto& folder = folder_.path();
  std::ofstream out(folder / "mosquitto.conf");
  out << "listener " << port_ << " 127.0.0.1\n";
  if (options_.tls) {
    out << "cafile " << (folder / "ca.crt").string() << "\n"
        << "certfile " << (folder / "server.crt").string() << "\n"
        << "keyfile " << (folder / "server.key").string() << "\n";
  }
  if (options_.users.empty()) {
    out << "allow_anonymous true\n";
  } else {
    out << "allow_anonymous false\npassword_file " << (folder / "passwords").string() << "\n";
  }
  if (options_.keep_sessions) {
    out << "persistence true\npersistence_location " << folder.string() << "/\n";
  } else {
    out << "persistence false\n";
  }
  out << "log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
  // Started as root, mosquitto switches to an unprivileged user by default, which may lack access
  // to the test's folder; this keeps it root.
  if (::getuid() == 0) out << "user root\n";
}

void MosquittoBroker::make_certificates() const {
  const std::string folder = folder_.path().string();
  const std::vector<std::string> new_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca = {"/usr/bin/openssl", "req", "-x509"};
  ca.insert(ca.end(), new_key.begin(), new_key.end());
  ca.insert(ca.end(),
            {"-keyout", folder + "/ca.key", "-out", folder + "/ca.crt", "-days", "2", "-subj", "/CN=qirhost test CA"});
  run_tool(ca);
  std::vector<std::string> request = {"/usr/bin/openssl", "req"};
  request.insert(request.end(), new_key.begin(), new_key.end());
  request.insert(request.end(),
                 {"-keyout", folder + "/server.key", "-out", folder + "/server.csr", "-subj", "/CN=127.0.0.1"});
  run_tool(request);
  // The names go in through an extension file at signing. The temporary stream closes at the end
  // of this statement, so openssl reads a complete file.
  std::ofstream(folder + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  run_tool({"/usr/bin/openssl", "x509", "-req", "-in", folder + "/server.csr", "-CA", folder + "/ca.crt", "-CAkey",
            folder + "/ca.key", "-CAcreateserial", "-out", folder + "/server.crt", "-days", "2", "-extfile",
            folder + "/server.ext"});
}

void MosquittoBroker::make_password_file() const {
  const std::string file = (folder_.path() / "passwords").string();
  // Creates the file empty: without its create option, mosquitto_passwd updates a file that must
  // already exist.
  std::ofstream{file};
  for (const BrokerUser& user : options_.users)
    run_tool({"/usr/bin/mosquitto_passwd", "-b", file, user.name, user.password});
}

void MosquittoBroker::start() {
  if (pid_ > 0) return;
  const std::string configuration = (folder_.path() / "mosquitto.conf").string();
  const std::string log_file = (folder_.path() / "mosquitto.log").string();
  std::vector<std::string> args = {kMosquitto, "-c", configuration};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Appending keeps the log of earlier runs across a restart. Close-on-exec does not carry over to
  // the copy dup2 makes, so standard error stays open in the broker.
  const int log_fd = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_ = ::fork();
  // The alarm stays pending across execv. If execv fails, the child exits with 127, which the wait
  // below sees as an ended broker.
  if (pid_ == 0) {
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(log_fd, 2);
    // The broker keeps none of the test's sockets: a client's connection it held would stay open after
    // the test closed it.
    ::close_range(3, ~0U, 0);
    ::alarm(kLongestRunSeconds);
    ::execv(kMosquitto, argv.data());
    ::_exit(127);
  }
  ::close(log_fd);
  ::close(nothing);

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!takes_connections(port_)) {
    int status = 0;
    // WNOHANG gives 0 while the broker runs. Once it returns the id the child is reaped, so only a
    // broker still running is killed and waited for below.
    const bool ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended || std::chrono::steady_clock::now() > deadline) {
      if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
      pid_ = -1;
      throw std::runtime_error("mosquitto did not start on port " + std::to_string(port_) + ":\n" + log());
    }
    std::this_thread::sleep_for(5ms);
  }
}

// SIGTERM lets mosquitto shut down in order and save persistent sessions; after five seconds
// SIGKILL ends it.
void MosquittoBroker::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  pid_ = -1;
}

std::string MosquittoBroker::url(const std::string& login) const {
  return std::string(options_.tls ? "mqtts://" : "mqtt://") + login + "127.0.0.1:" + std::to_string(port_);
}

std::string MosquittoBroker::log() const {
  std::ifstream in(folder_.path() / "mosquitto.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qirtest
