// A real Mosquitto broker for the tests: Debian's /usr/sbin/mosquitto with a configuration in a temporary
// folder, listening on a free port of 127.0.0.1, stopped and started again on the same port by the test,
// and stopped when the object goes (a test that fails included). Optionally it asks for a user and
// password (a password file made with mosquitto_passwd), speaks TLS with a certificate of a throw-away CA
// (made with openssl in the same folder), or keeps the sessions of its subscribers through a restart.
// As root it stays root (it would drop to the `mosquitto` user, who cannot read the folder); as anyone
// else it runs as that user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace qirtest {

struct BrokerUser {
  std::string name;
  std::string password;
};

struct MosquittoOptions {
  std::vector<BrokerUser> users;  // none: anyone may connect without a login
  bool tls = false;
  // A subscriber's session (its subscriptions and the QoS 1 messages it has not yet been sent) outlives
  // a restart of the broker, saved in the temporary folder: so that a test can see what a publisher
  // delivered while its subscriber was away. Retained messages survive as well.
  bool keep_sessions = false;
};

class MosquittoBroker {
 public:
  // Writes the folder's files and starts the broker. Throws std::runtime_error (with the broker's log)
  // when it does not start.
  explicit MosquittoBroker(MosquittoOptions options = {});
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  // Returns once the broker takes connections on its port.
  void start();
  // Returns once the broker has ended: its clients' connections are closed.
  void stop();

  std::uint16_t port() const { return port_; }
  // mqtt://127.0.0.1:PORT (mqtts:// with TLS), with `login` ("user:password@") after the scheme.
  std::string url(const std::string& login = "") const;
  // The throw-away CA's certificate, for clients to trust (TLS only).
  std::filesystem::path ca_file() const { return folder_.path() / "ca.crt"; }
  // What the broker wrote while it ran, for a failing test's message.
  std::string log() const;

 private:
  void write_configuration() const;
  void make_certificates() const;
  void make_password_file() const;

  MosquittoOptions options_;
  TempFolder folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace qirtest
