// qirhost info: the device identity, one `Operation: answer` line per KernelInformation answer, in the
// interface's order. Menu entries show as `StdMenuEntry(id)` for the ids 0 to 13; a picture as
// `W x H, B bits per pixel`.
#include <iostream>

#include "qirhart/text.h"
#include "tools/qirhost/cli/subcommands.h"
#include "tools/qirhost/engine/host_setup.h"

namespace qirhost {
namespace {

// Asks the component's identity interface one question after another and prints each answer as
// soon as it has it. The two pictures are loaded under a guard of their own: a failure there is
// noted and remembered in the exit status while the remaining answers still follow. An exception
// from one of the other questions leaves run_info and ends the listing. A null picture is a valid
// answer and reads "none".
std::string picture_text(const host::Ptr<host::IPicture>& picture) {
  if (!picture) return "none";
  return std::to_string(picture->Width()) + " x " + std::to_string(picture->Height()) + ", " +
         std::to_string(picture->BitsPerPixel()) + " bits per pixel";
}

int run_info(const HostOptions& globals) {
  auto session = open_session(globals);
  // This refers into the session, so the session has to stay open until the last answer is
  // printed.
  host::IKernelInformation& identity = session->identity();
  using qirhart::utf8;
  int status = 0;
  // The picture is passed as a callable, not as a value, so that the request itself runs inside
  // the try block. The status is captured by reference and outlasts the call.
  auto picture = [&status](const char* name, auto load) {
    try {
      std::cout << name << ": " << picture_text(load()) << "\n";
    } catch (const std::exception& error) {
      std::cout << name << ": unavailable\n";
      std::cerr << "qirhost: " << name << ": " << qirhart::describe_error(error) << "\n";
      status = kExitFailure;
    }
  };

  std::cout << "ServerName: " << utf8(identity.ServerName()) << "\n";
  std::cout << "DeviceDescription: " << utf8(identity.DeviceDescription()) << "\n";
  std::cout << "DeviceName: " << utf8(identity.DeviceName()) << "\n";
  std::cout << "GetLocalVersion: " << utf8(identity.GetLocalVersion()) << "\n";
  std::cout << "ManufacturerName: " << utf8(identity.ManufacturerName()) << "\n";
  picture("DeviceIcon", [&] { return identity.DeviceIcon(); });
  picture("ManufacturerIcon", [&] { return identity.ManufacturerIcon(); });
  std::cout << "ServerPath: " << utf8(identity.ServerPath()) << "\n";
  std::cout << "ExternalHelpFile: " << utf8(identity.ExternalHelpFile()) << "\n";
  for (std::int32_t id = 0; id <= 13; ++id) {
    std::cout << "StdMenuEntry(" << id << "): " << utf8(identity.StdMenuEntry(id)) << "\n";
  }
  std::cout << "ExtMenuEntry(0): " << utf8(identity.ExtMenuEntry(0)) << "\n";
  // These three are filled by the call below; the number starts at 0 and the texts empty, so what
  // is printed is defined even if one is left untouched.
  std::int32_t application = 0;
  host::WText name;
  host::WText description;
  identity.GetExtMenuDescription(0, application, name, description);
  std::cout << "GetExtMenuDescription(0): application " << application << ", name \"" << utf8(name)
            << "\", description \"" << utf8(description) << "\"\n";
  return status;
}

const SubcommandRegistrar info_registrar("info", "print the device identity",
                                         [](CLI::App&, const HostOptions& globals) -> Action {
                                           // The globals are held by reference because main()
                                           // still fills them after this installation: the
                                           // component folder while parsing, the language after
                                           // it. A copy taken here would miss both.
                                           return [&globals] { return run_info(globals); };
                                         });

}  // namespace
}  // namespace qirhost
