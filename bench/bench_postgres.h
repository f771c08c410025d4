// A PostgreSQL server for a benchmark: the one QIRHOST_BENCH_STORE names (a URL), or a cluster of its own
// made with Debian's initdb in a temporary folder and started with pg_ctl, as the `postgres` account when
// run as root (PostgreSQL refuses root). Its settings are the server's defaults, durable commits
// included, so that the figures are what a plant's database would give on this machine. Stopped and
// removed at the end of the program.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace qirbench {

class BenchPostgres {
 public:
  BenchPostgres() {
    if (const char* url = std::getenv("QIRHOST_BENCH_STORE"); url && *url) {
      url_ = url;
      return;
    }
    std::filesystem::path bin;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql"))
      if (std::filesystem::exists(entry.path() / "bin" / "pg_ctl")) bin = entry.path() / "bin";
    if (bin.empty()) throw std::runtime_error("no PostgreSQL in /usr/lib/postgresql");
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("qir-bench-postgres-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    const std::string as = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
    if (!as.empty()) {
      const passwd* account = ::getpwnam("postgres");
      if (!account || ::chown(folder_.c_str(), account->pw_uid, account->pw_gid) != 0)
        throw std::runtime_error("cannot give " + folder_.string() + " to the postgres account");
    }
    const std::string data = (folder_ / "data").string();
    stop_ = as + (bin / "pg_ctl").string() + " -D " + data + " -m fast -w stop > /dev/null";
    const std::string port = std::to_string(20000 + random() % 20000);
    if (std::system((as + (bin / "initdb").string() + " -D " + data + " -U qirhost --auth=trust -E UTF8 --locale=C " +
                     "--no-instructions > /dev/null")
                        .c_str()) != 0 ||
        std::system((as + (bin / "pg_ctl").string() + " -D " + data + " -l " + (folder_ / "log").string() +
                     " -w -o \"-k " + folder_.string() + " -p " + port + " -c listen_addresses=''\" start > /dev/null")
                        .c_str()) != 0)
      throw std::runtime_error("cannot start PostgreSQL in " + folder_.string());
    url_ = "postgresql://qirhost@/postgres?host=" + folder_.string() + "&port=" + port;
  }
  ~BenchPostgres() {
    if (folder_.empty()) return;
    [[maybe_unused]] const int stopped = std::system(stop_.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchPostgres(const BenchPostgres&) = delete;
  BenchPostgres& operator=(const BenchPostgres&) = delete;

  const std::string& url() const { return url_; }

 private:
  std::filesystem::path folder_;
  std::string url_;
  std::string stop_;
};

}  // namespace qirbench
