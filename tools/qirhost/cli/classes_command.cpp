// qirhost classes: the component's type library, as a host sees it before it creates anything: each
// class with its interface and operations, and whether the platform really creates it.
#include <filesystem>
#include <iostream>

#include "platform/platform.h"
#include "platform/type_library.h"
#include "qirhart/session.h"
#include "tools/qirhost/cli/subcommands.h"

namespace qirhost {
namespace {

// Loads the component, prints what its type library describes, and tries each described class for
// real. Wrong input throws BadInput, while a shortcoming of the component itself is returned as an
// exit status.
int run_classes(const HostOptions& globals) {
  std::error_code error;
  // With an error_code the check does not throw, so a path that cannot be examined is reported
  // like a missing folder.
  if (!std::filesystem::is_directory(globals.component_folder, error)) {
    throw BadInput("component folder not found: " + globals.component_folder);
  }
  std::optional<platform::TypeLibrary> library;
  try {
    // The library has to be loaded first, since the next line looks up its address by name.
    platform::load_library(globals.component_folder, qirhart::kComponentLibrary);
    library = platform::load_type_library(platform::library_address(qirhart::kComponentLibrary));
  } catch (const platform::PlatformError& failure) {
    throw BadInput(failure.what());
  }
  if (!library) {
    std::cerr << "qirhost: the component library " << qirhart::kComponentLibrary << " carries no type library\n";
    return kExitFailure;
  }

  int status = 0;
  std::cout << "library " << library->name << " " << library->version << "\n";
  for (const auto& description : library->classes) {
    // The instance serves only as a test. A class that cannot be created makes the exit status a
    // failure, but the loop goes on, so the listing still shows the remaining classes.
    const bool created = platform::create_instance(qirhart::kComponentLibrary, description.name) != nullptr;
    if (!created) status = kExitFailure;
    std::cout << "class " << description.name << " : " << description.interface_name
              << (created ? "" : "  (not created by the library)") << "\n";
    for (const auto& operation : description.operations) {
      std::cout << "  " << platform::signature(operation) << "\n";
    }
  }
  return status;
}

const SubcommandRegistrar classes_registrar("classes", "print the classes the component describes in its type library",
                                            [](CLI::App&, const HostOptions& globals) -> Action {
                                              // globals is captured by reference: it must outlive
                                              // the action, which reads it only when it runs.
                                              return [&globals] { return run_classes(globals); };
                                            });

}  // namespace
}  // namespace qirhost
