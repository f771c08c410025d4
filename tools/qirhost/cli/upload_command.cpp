// qirhost upload [-o FILE]: reads the device's configuration and writes it as a data set, to standard
// output or whole into FILE (a failed upload leaves FILE as it was), and says on standard error what it
// wrote where.
#include <iostream>

#include "tools/qirhost/cli/common_options.h"
#include "tools/qirhost/cli/interruption.h"
#include "tools/qirhost/cli/output_file.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/cli/terminal_progress.h"
#include "tools/qirhost/engine/configuration_upload.h"
#include "tools/qirhost/engine/dataset/download_order.h"

namespace qirhost {
namespace {

// An empty output means standard output.
struct UploadOptions {
  std::string output;
  DeviceOptions device;
  std::string pcap;
  std::vector<std::string> delays;
  bool with_codes = false;
};

int run_upload(const HostOptions& globals, const UploadOptions& options) {
  if (!options.output.empty()) check_output(options.output);
  DeviceSession device(globals, options.device, options.pcap, options.delays);
  // A stop waits for the read on the line, so that the link closes cleanly; nothing is written.
  Interruption& interruption = Interruption::instance();
  interruption.arm();
  DataSet data_set;
  try {
    TerminalProgress progress;
    data_set = upload_data_set(device, options.with_codes, progress.reporter(), &interruption);
  } catch (const UploadStopped& stopped) {
    std::cerr << "qirhost: interrupted: " << stopped.what() << "; nothing was written\n";
    return interruption.exit_status();
  }
  const std::string text = data_set_text(data_set);
  write_output(options.output.empty() ? "-" : options.output, text);
  // Said on standard error, so that the data set on standard output stays the file it is.
  std::cerr << "qirhost: wrote " << data_set.values.size() << " values of the device " << data_set.device.tag
            << " (device id " << data_set.device.device_id << ", on " << device.describe() << ") to "
            << (options.output.empty() || is_standard_output(options.output) ? std::string("standard output")
                                                                             : options.output)
            << "\n";
  return 0;
}

const SubcommandRegistrar upload_registrar("upload", "read the device's configuration into a data set (JSON)",
                                           [](CLI::App& command, const HostOptions& globals) -> Action {
                                             // Held by a shared pointer because the option
                                             // bindings below and the returned action both use it
                                             // after this lambda has ended.
                                             auto options = std::make_shared<UploadOptions>();
                                             command
                                                 .add_option("-o,--output", options->output,
                                                             "write the data set to FILE (whole or not at all)")
                                                 ->type_name("FILE");
                                             command.add_flag("--with-codes", options->with_codes,
                                                              "keep the lock codes (customer_code, code_entry) in "
                                                              "the data set, so that a download writes them");
                                             add_device_options(command, options->device);
                                             add_pcap_option(command, options->pcap);
                                             add_delay_option(command, options->delays);
                                             return [&globals, options] { return run_upload(globals, *options); };
                                           });

}  // namespace
}  // namespace qirhost
