// qirhost upload [-o FILE]: reads the device's configuration and writes it as a data set, to standard
// output or whole into FILE (a failed upload leaves FILE as it was).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/configuration_upload.h"

namespace qirhost {
namespace {

struct UploadOptions {
  std::string output;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
};

// Checked before the device is asked anything: a file that cannot be written is bad input.
void check_writable(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (!std::filesystem::is_directory(folder)) throw UsageError("cannot write " + file.string() + ": no such folder");
  if (::access(folder.c_str(), W_OK) != 0)
    throw UsageError("cannot write " + file.string() + ": the folder is not writable");
  if (std::filesystem::is_directory(file)) throw UsageError("cannot write " + file.string() + ": it is a folder");
}

// A temporary file beside FILE, renamed over it once complete: a reader never sees half a data set.
void write_whole(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path temporary =
      file.parent_path() / ("." + file.filename().string() + ".part-" + std::to_string(::getpid()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temporary);
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary);
    throw std::runtime_error("cannot write " + file.string() + ": " + error.message());
  }
}

// "reading 12 of 31: command 144 (flow_damping_value)" on one terminal line, rewritten for each read.
class TerminalProgress {
 public:
  TerminalProgress() : shown_(::isatty(STDERR_FILENO) == 1) {}
  ~TerminalProgress() {
    if (shown_) std::cerr << "\r\x1b[K" << std::flush;
  }

  UploadProgress reporter() {
    if (!shown_) return {};
    return [](int number, int planned, const PlannedRead& read) {
      std::string names;
      for (const auto& name : read.wanted) names += (names.empty() ? "" : ", ") + qirhart::utf8(name);
      std::cerr << "\r\x1b[Kreading " << number << " of " << planned << ": command " << read.command << " (" << names
                << ")" << std::flush;
    };
  }

 private:
  bool shown_;
};

int run_upload(const GlobalOptions& globals, const UploadOptions& options) {
  if (!options.output.empty()) check_writable(options.output);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  std::string text;
  {
    TerminalProgress progress;
    text = data_set_text(upload_configuration(device, progress.reporter()));
  }
  if (options.output.empty()) {
    std::cout << text << std::flush;
  } else {
    write_whole(options.output, text);
  }
  return 0;
}

const SubcommandRegistrar upload_registrar("upload", "read the device's configuration into a data set (JSON)",
                                           [](CLI::App& command, const GlobalOptions& globals) -> Action {
                                             auto options = std::make_shared<UploadOptions>();
                                             command
                                                 .add_option("-o,--output", options->output,
                                                             "write the data set to FILE (whole or not at all)")
                                                 ->type_name("FILE");
                                             add_device_options(command, options->device);
                                             add_pcap_option(command, options->pcap);
                                             add_delay_option(command, options->delays);
                                             return [&globals, options] { return run_upload(globals, *options); };
                                           });

}  // namespace
}  // namespace qirhost
