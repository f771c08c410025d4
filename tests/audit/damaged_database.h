// A database file damaged as a failing disk or a careless copy leaves it: records enough for several pages,
// then a page in the middle overwritten.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/qirhost/engine/audit/audit_trail.h"

namespace qirtest {

inline void make_damaged_trail(const std::filesystem::path& file) {
  {
    qirhost::audit::AuditTrail trail(file);
    qirhost::audit::Entry change;
    change.source = "write";
    change.device = {126, 82, 1193046, "FT-101"};
    change.variable = "flow_damping_value";
    change.before = "1.00 s";
    change.after = "2.00 s";
    change.outcome = "confirmed";
    std::vector<qirhost::audit::Entry> entries(2000, change);
    trail.record_all(entries);
  }
  const auto size = std::filesystem::file_size(file);
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(size / 2));
  const std::string garbage(4096, '\x5a');
  out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

}  // namespace qirtest
