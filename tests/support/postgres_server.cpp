/*
 * Runs a throw-away PostgreSQL cluster as a child process and hands its address to tests. The
 * constructor finds the programs, makes a folder, settles which account will own it, runs initdb
 * to its end and then calls start(). Both initdb and the server go through launch(), which forks,
 * changes account if needed and sends output to a log in the folder. start() and stop() share
 * server_, which is positive only while there is a child still to be waited for. postgres() builds
 * one shared server on first use and keeps it in a GoogleTest environment, whose TearDown destroys
 * it.
 */
#include "tests/support/postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qirtest {
namespace {

// The newest Debian PostgreSQL's programs.
std::filesystem::path newest_postgres_bin() {
  std::vector<std::filesystem::path> found;
  std::error_code none;
  // With the error code, a missing folder gives an empty loop instead of an exception, so the
  // clearer message below is the one thrown.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", none))
    if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
  if (found.empty()) throw std::runtime_error("no PostgreSQL in /usr/lib/postgresql (Debian's postgresql package)");
  // Compares the version folders as numbers: for .../9/bin and .../15/bin it compares 9 with 15,
  // where text order would put 9 last.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
  });
  return found.back();
}

// Binding with port 0 makes the kernel choose a free port, which getsockname reads back. The
// socket is closed again because the server must bind that port itself.
int unused_loopback_port() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(sock);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  ::close(sock);
  return ntohs(address.sin_port);
}

// Does not block. A true answer has also reaped the child, so the pid must not be signalled or
// waited for afterwards.
bool server_exited(pid_t pid, int& status) { return ::waitpid(pid, &status, WNOHANG) == pid; }

class PostgresEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { server.reset(); }
  std::unique_ptr<PostgresServer> server;
};

PostgresEnvironment* postgres_environment() {
  // The static makes registration happen once, whoever calls first. GoogleTest owns the object and
  // deletes it.
  static PostgresEnvironment* const registered =
      static_cast<PostgresEnvironment*>(::testing::AddGlobalTestEnvironment(new PostgresEnvironment));
  return registered;
}
// Registered before main() runs the tests, so that its TearDown comes at their end.
[[maybe_unused]] PostgresEnvironment* const kPostgresEnvironment = postgres_environment();

}  // namespace

PostgresServer::PostgresServer() : bin_(newest_postgres_bin()) {
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() / ("qir-postgres-" + std::to_string(random()));
  std::filesystem::create_directories(folder_);
  owner_uid_ = ::geteuid();
  owner_gid_ = ::getegid();
  if (owner_uid_ == 0) {
    const passwd* account = ::getpwnam("postgres");
    if (!account) throw std::runtime_error("running as root, and there is no postgres account to run PostgreSQL as");
    owner_uid_ = account->pw_uid;
    owner_gid_ = account->pw_gid;
    as_postgres_ = true;
    // initdb creates the data folder inside this one after it has given up root, so its account
    // needs to own it.
    if (::chown(folder_.c_str(), owner_uid_, owner_gid_) != 0)
      throw std::runtime_error("cannot give " + folder_.string() + " to the postgres account");
  }
  const auto pwfile = folder_ / "pwfile";
  std::ofstream(pwfile) << password_ << "\n";
  if (as_postgres_ && ::chown(pwfile.c_str(), owner_uid_, owner_gid_) != 0)
    throw std::runtime_error("cannot give the password file to the postgres account");
  const pid_t initdb =
      launch("initdb",
             {"-D", (folder_ / "data").string(), "-U", "qirhost", "--auth-local=trust", "--auth-host=scram-sha-256",
              "--pwfile=" + pwfile.string(), "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"},
             "initdb.log");
  int status = 0;
  ::waitpid(initdb, &status, 0);
  // This also catches a child that never became initdb: launch() exits with 124 to 127 when a step
  // before or at execv fails.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream log(folder_ / "initdb.log");
    std::stringstream text;
    text << log.rdbuf();
    throw std::runtime_error("initdb failed: " + text.str());
  }
  port_ = unused_loopback_port();
  start();
}

PostgresServer::~PostgresServer() {
  // The server must be gone before its files are removed.
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

pid_t PostgresServer::launch(const std::string& program, const std::vector<std::string>& args,
                             const std::string& log) const {
  const std::string path = (bin_ / program).string();
  const std::string log_path = (folder_ / log).string();
  // The argument array is built before the fork because allocating memory is not
  // async-signal-safe. Its pointers refer to path and args, which stay alive until execv.
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls from here on.
  if (as_postgres_) {
    // The order matters: once setuid has given up root, the groups can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(owner_gid_) != 0 || ::setuid(owner_uid_) != 0) ::_exit(126);
  }
  // After the change of account, which clears it: the server dies (at once, as on a crash) with the test.
  ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
  // If the parent died before prctl took effect, no death signal would come; a changed parent pid
  // reveals that.
  if (::getppid() != parent) ::_exit(125);
  if (::chdir(folder_.c_str()) != 0) ::_exit(124);
  // Appending keeps the output of earlier starts when the server is restarted.
  const int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

void PostgresServer::start() {
  if (server_ > 0) return;
  server_ = launch("postgres",
                   {"-D", (folder_ / "data").string(), "-k", folder_.string(), "-p", std::to_string(port_), "-c",
                    "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "full_page_writes=off", "-c",
                    "shared_buffers=16MB", "-c", "max_connections=50"},
                   "server.log");
  const std::string ping =
      "host=" + folder_.string() + " port=" + std::to_string(port_) + " dbname=postgres user=qirhost";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A server still starting up refuses connections, so only PQPING_OK ends the wait.
  while (PQping(ping.c_str()) != PQPING_OK) {
    int status = 0;
    if (server_exited(server_, status)) {
      // The child is already reaped, so stop() must find nothing to signal.
      server_ = -1;
      throw std::runtime_error("the PostgreSQL server ended as it started: " + log_tail());
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the PostgreSQL server did not start: " + log_tail());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PostgresServer::stop() {
  if (server_ <= 0) return;
  ::kill(server_, SIGINT);  // fast shutdown
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Either way out of this loop reaps the child: server_exited() does so itself, and the forced
  // kill is followed by a blocking wait.
  while (!server_exited(server_, status)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server_ = -1;
}

std::string PostgresServer::log_tail() const {
  std::ifstream log(folder_ / "server.log");
  std::stringstream text;
  text << log.rdbuf();
  const std::string all = text.str();
  // Keeps the last 2000 bytes: a log of 2500 loses its first 500.
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

std::string PostgresServer::new_database() {
  // The counter gives store_1, store_2 and so on, so names do not repeat within one server.
  const std::string name = "store_" + std::to_string(++databases_);
  const std::string conninfo =
      "host=" + folder_.string() + " port=" + std::to_string(port_) + " dbname=postgres user=qirhost";
  PGconn* connection = PQconnectdb(conninfo.c_str());
  const std::string sql = "CREATE DATABASE " + name;
  PGresult* result = PQexec(connection, sql.c_str());
  // After a failed connection PQexec returns null, which PQresultStatus reports as a fatal error,
  // so that case also ends in the throw below.
  const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
  // Copied now, because PQfinish frees the connection's message.
  const std::string why = PQerrorMessage(connection);
  PQclear(result);
  PQfinish(connection);
  if (!made) throw std::runtime_error("cannot make the database " + name + ": " + why);
  return name;
}

std::string PostgresServer::socket_url(const std::string& name) const {
  // The folder goes in the query as host; libpq takes a host starting with a slash as a socket
  // folder.
  return "postgresql://qirhost@/" + name + "?host=" + folder_.string() + "&port=" + std::to_string(port_);
}

std::string PostgresServer::tcp_url(const std::string& name, bool with_password) const {
  // The password is inserted unescaped, so it must hold no character with a meaning in URLs.
  return "postgresql://qirhost" + (with_password ? ":" + password_ : std::string()) +
         "@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

PostgresServer& postgres() {
  auto* env = postgres_environment();
  // If the constructor throws, the pointer stays empty and the next call tries again.
  if (!env->server) env->server = std::make_unique<PostgresServer>();
  return *env->server;
}

}  // namespace qirtest
