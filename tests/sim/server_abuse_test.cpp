// The HART-IP server when the process runs out of file descriptors: accepting fails for a while, and the
// server must go on accepting once descriptors are free again.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "hart/hart_ip_link.h"
#include "hart/hart_ip_server.h"
#include "tests/sim/sim_fixture.h"

namespace simtest {
namespace {

// Lowers the process's descriptor limit for the test's length.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

int highest_open_descriptor() {
  int highest = 0;
  for (int fd = 0; fd < 4096; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  return highest;
}

TEST_F(SimTest, ServerGoesOnAcceptingAfterTheDescriptorsRanOut) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks open descriptors (a pipe to probe memory) and fail with none left.
  GTEST_SKIP() << "runs without the sanitizers only";
#endif
  HartIpServerOptions o;
  o.port = 0;
  HartIpServer server(bench.device(), o);
  server.listen();
  server.start();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> clients, filler;
  for (int i = 0; i < 5; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM, 0));
  {
    // Every descriptor the process may have taken: the clients' connections reach the server, whose
    // accepts then find no descriptor left.
    DescriptorLimit limit(static_cast<rlim_t>(highest_open_descriptor() + 1));
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) filler.push_back(fd);
    for (int fd : clients) ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : filler) ::close(fd);
  }
  for (int fd : clients) ::close(fd);

  HartIpOptions client;
  client.port = server.port();
  HartIpLink link(client);
  HartChannel channel(*bench.codec, link);
  Exchange read = channel.exchange(0, bench.values());
  EXPECT_TRUE(read.outcome.answered) << read.error;
  link.close();
  server.stop();
}

}  // namespace
}  // namespace simtest
