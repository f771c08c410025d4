// A real PostgreSQL server for the tests: Debian's binaries (/usr/lib/postgresql/*/bin), a cluster made by
// initdb in a temporary folder, listening on a Unix socket in that folder and on a free 127.0.0.1 port.
// PostgreSQL refuses to run as root, so as root (CI) the folder belongs to the `postgres` account and
// initdb and the server run as it; as anyone else they run as that user. The server is this process's
// child and dies with it, even when the test program does not end cleanly.
//
// Over the socket anyone connects without a password; over TCP the account `qirhost` needs password().
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qirtest {

class PostgresServer {
 public:
  // Makes the cluster and starts the server. Throws std::runtime_error with the server's log.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Stops the server (a fast shutdown: sessions are ended), and starts it again on the same folder and port.
  void stop();
  void start();

  const std::filesystem::path& folder() const { return folder_; }
  int port() const { return port_; }
  const std::string& password() const { return password_; }

  // A new, empty database; answers its name.
  std::string new_database();
  // The database `name` over the Unix socket: postgresql://qirhost@/NAME?host=FOLDER.
  std::string socket_url(const std::string& name) const;
  // The database `name` over TCP, with the password in the URL when `with_password`.
  std::string tcp_url(const std::string& name, bool with_password) const;

 private:
  // Runs `program` (a PostgreSQL binary) with `args` as the cluster's owner; answers its pid.
  pid_t launch(const std::string& program, const std::vector<std::string>& args, const std::string& log) const;
  std::string log_tail() const;

  std::filesystem::path bin_;
  std::filesystem::path folder_;
  int port_ = 0;
  std::string password_ = "s3cret-pw";
  uid_t owner_uid_ = 0;
  gid_t owner_gid_ = 0;
  bool as_postgres_ = false;
  pid_t server_ = -1;
  int databases_ = 0;
};

// The test program's one server: started by the first test that asks for it, stopped when the program's
// tests end (a global GoogleTest environment), whether they passed or not.
PostgresServer& postgres();

}  // namespace qirtest
