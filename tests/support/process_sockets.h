// The UDP ports a process has open, as the system reports them: for a test that must reach a client
// program's own port while it runs.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qirtest {

// The local ports of the IPv4 UDP sockets process `pid` holds (empty when it holds none, or has ended).
inline std::vector<std::uint16_t> udp_ports_of(pid_t pid) {
  std::set<std::string> inodes;  // of the process's sockets: its descriptors read "socket:[INODE]"
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::vector<std::uint16_t> ports;
  std::ifstream table("/proc/net/udp");  // sl local_address rem_address st queues tr retrnsmt uid timeout inode
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const auto colon = local.find(':');
    if (colon == std::string::npos || !inodes.count(inode)) continue;
    ports.push_back(static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)));
  }
  return ports;
}

// The first UDP port process `pid` opens, looked for every millisecond for `limit` at most; 0 when none.
inline std::uint16_t wait_for_udp_port(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (auto ports = udp_ports_of(pid); !ports.empty()) return ports.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

}  // namespace qirtest
