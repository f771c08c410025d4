// The host's engine in the test's own process, as the subcommands call it: the component from the tests'
// environment, and what a job refused in the words the program prints after its name ("qirhost: "). The
// program's exit status and the whole line on standard error are checked end to end, a few cases per
// subcommand; tables of what is refused run here, without a program started for each row.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/qirhost/engine/dataset/data_set.h"
#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/offline_edit.h"
#include "tools/qirhost/engine/whole_file.h"

namespace qirtest {

inline qirhost::HostOptions engine_options(qirhost::Notices* notices = nullptr) {
  qirhost::HostOptions options;
  const char* folder = std::getenv("QIR_COMPONENT_DIR");
  options.component_folder = folder && *folder ? folder : QIR_COMPONENT_BUILD_DIR;
  options.notices = notices;
  return options;
}

// What `job` refused as bad input (the program's exit status 2): a BadInput's words, or a data set's of
// the wrong shape; empty when it refused nothing.
template <typename Job>
std::string refusal_of(Job&& job) {
  try {
    job();
  } catch (const qirhost::BadInput& refused) {
    return refused.what();
  } catch (const qirhost::DataSetError& refused) {
    return refused.what();
  }
  return "";
}

// FILE made as `offline new -o FILE` makes it, then these values set in it as `offline set FILE ...` sets
// them: the data set a test starts from.
inline void make_offline_data_set(const std::filesystem::path& file, const std::vector<std::string>& assignments = {}) {
  qirhost::write_whole(file, qirhost::data_set_text(qirhost::new_offline_data_set(engine_options(), false)));
  if (!assignments.empty()) qirhost::edit_data_set(engine_options(), file.string(), assignments, false);
}

// The notices a job gave, in order.
class HeardNotices : public qirhost::Notices {
 public:
  void notice(const std::string& text) override { heard.push_back(text); }
  std::vector<std::string> heard;
};

}  // namespace qirtest
