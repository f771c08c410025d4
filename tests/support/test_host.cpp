// The recording test host: the host object library with its call recorder, the component loaded
// through the platform layer.
#include "tests/support/test_host.h"

#include <cstdlib>
#include <stdexcept>

#include "qirhart/objects/command_objects.h"
#include "qirhart/objects/menu_objects.h"
#include "qirhart/objects/method_objects.h"
#include "qirhart/objects/structure_objects.h"
#include "qirhart/objects/variable_objects.h"
#include "qirhart/session.h"
#include "qirhart/text.h"
#include "tools/qirhost/engine/json/dump.h"

namespace qirtest {
namespace {

// The folder the tests' environment names, else the one the build put the component in.
std::filesystem::path component_folder() {
  // A variable that is set but empty counts as unset. The null test has to come before the
  // dereference, because getenv answers null for a variable that is absent.
  if (const char* folder = std::getenv("QIR_COMPONENT_DIR"); folder && *folder) return folder;
  return QIR_COMPONENT_BUILD_DIR;
}

// The conversion goes through the dumped text, so a test sees the values a reader of the printed
// JSON would parse. The result is a plain nlohmann::json, whose objects are kept sorted by key, so
// the dump's own member order is gone.
nlohmann::json plain(const qirhost::Json& ordered) { return nlohmann::json::parse(qirhost::dump_text(ordered)); }

}  // namespace

struct TestHost::Impl {
  // The folder is looked up again for each host constructed, so a change to QIR_COMPONENT_DIR
  // reaches only hosts made after it.
  qirhart::Session session{component_folder()};
};

TestHost::TestHost() : impl_(new Impl) { impl_->session.initialise(); }
// The delete has to stand in this file, where Impl is complete. The header only declares it, and
// forbids copying so that one host alone owns the pointer.
TestHost::~TestHost() { delete impl_; }

host::IDDDataModel& TestHost::model() { return impl_->session.model(); }
host::IKernelInformation& TestHost::identity() { return impl_->session.identity(); }
const host::Ptr<host::IKernel>& TestHost::kernel() { return impl_->session.kernel(); }
const host::Ptr<host::IComponentModel>& TestHost::component_model() { return impl_->session.component_model(); }
qirhart::Session& TestHost::session() { return impl_->session; }
// The caller must keep the result in a named local: an unnamed temporary is destroyed at the end
// of its statement, before the calls it was meant to cover.
qirhart::ActiveContext TestHost::in_call() { return qirhart::ActiveContext(impl_->session.context()); }

void TestHost::set_value(const std::wstring& variable, host::Variant value) {
  impl_->session.values().set(variable, std::move(value));
}

host::Variant TestHost::value(const std::wstring& variable) { return impl_->session.values().get(variable); }

host::Ptr<host::IVariable> TestHost::variable(const std::wstring& name) {
  // The class and the reference kind are given separately and must name the same sort of item; the
  // lookups below pair them the same way.
  return impl_->session.object<qirhart::Variable>(name, host::kVariableRef);
}
host::Ptr<host::ICommand> TestHost::command(const std::wstring& name) {
  return impl_->session.object<qirhart::Command>(name, host::kCommandRef);
}
host::Ptr<host::IMenu> TestHost::menu(const std::wstring& name) {
  return impl_->session.object<qirhart::Menu>(name, host::kMenuRef);
}
host::Ptr<host::IMethod> TestHost::method(const std::wstring& name) {
  return impl_->session.object<qirhart::Method>(name, host::kMethodRef);
}
host::Ptr<host::IRefreshRelation> TestHost::refresh_relation(const std::wstring& name) {
  return impl_->session.object<qirhart::RefreshRelation>(name, host::kRefreshRelationRef);
}
host::Ptr<host::IUnitRelation> TestHost::unit_relation(const std::wstring& name) {
  return impl_->session.object<qirhart::UnitRelation>(name, host::kUnitRelationRef);
}
host::Ptr<host::IArray> TestHost::array(const std::wstring& name) {
  return impl_->session.object<qirhart::Array>(name, host::kArrayRef);
}
host::Ptr<host::ICollection> TestHost::collection(const std::wstring& name) {
  return impl_->session.object<qirhart::Collection>(name, host::kCollectionRef);
}

nlohmann::json TestHost::compute(const std::wstring& name) {
  impl_->session.compute(name);  // throws for a name nothing is registered under
  // The dereference has no check of its own. It relies on the compute above having thrown for an
  // unregistered name.
  return plain(qirhost::item_json(*impl_->session.item(name)));
}

std::vector<std::string> TestHost::trace(const std::function<void()>& call, const std::wstring& name) {
  auto& session = impl_->session;
  // Unlike compute(), an unknown name is no error here: the preparation is skipped and the call is
  // recorded all the same.
  if (!name.empty() && session.item(name)) {
    try {
      session.compute(name);
    } catch (const std::exception&) {
      // The traced call meets the same failure.
    }
  }
  // A call that throws still ends the recording.
  struct Recording {
    qirhart::Recorder& recorder;
    ~Recording() {
      // On the normal path the recorder has already been stopped when this runs, so the test
      // prevents a second stop. It is still active only when the call threw.
      if (recorder.active()) recorder.stop();
    }
  } recording{session.recorder()};
  // Starting only now keeps the preparatory compute above out of the answered lines.
  session.recorder().start();
  call();
  // The lines are taken before the guard's destructor runs, since a return value is built before
  // locals are destroyed.
  return session.recorder().stop();
}

// Uses the same conversion as compute(), so an item from either can be compared directly.
nlohmann::json TestHost::dump() { return plain(qirhost::dump_document(impl_->session)); }

std::vector<std::string> TestHost::log() {
  std::vector<std::string> lines;
  // Each line is converted into a new string, so the answer stays usable after clear_log().
  for (const auto& line : impl_->session.log_lines()) lines.push_back(qirhart::utf8(line));
  return lines;
}

void TestHost::clear_log() { impl_->session.clear_log(); }

void TestHost::hide(const std::wstring& name) { impl_->session.kernel_faults().hide(name); }
void TestHost::restore(const std::wstring& name) { impl_->session.kernel_faults().restore(name); }
void TestHost::redirect_element(const std::wstring& array, int index, const std::wstring& target) {
  impl_->session.kernel_faults().redirect_element(array, index, target);
}
void TestHost::redirect_member(const std::wstring& collection, const std::wstring& member, const std::wstring& target) {
  impl_->session.kernel_faults().redirect_member(collection, member, target);
}

// The qualifier is needed: a bare utf8(text) would find this function first and call itself
// without end. The same holds for wide() below.
std::string utf8(const std::wstring& text) { return qirhart::utf8(text); }
std::wstring wide(const std::string& text) { return qirhart::wide(text); }

}  // namespace qirtest
