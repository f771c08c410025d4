// What a method run reads from the device: nothing beforehand but what the host needs to offer the method
// and to name the device, then each value the first time the run needs it (a value the body or the
// component's computations ask for, a value a request carries), through the fewest commands that carry
// it (read_plan.h). A value is asked for once: one the device does not give stays missing, as it would
// after a failed read. The engineer's own values (--set) stay as he set them, whatever the device answers.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hart/command_channel.h"
#include "hart/definitions.h"
#include "qirhart/session.h"

namespace qirhost {

class RunReads {
 public:
  RunReads(hart::CommandChannel& channel, hart::Definitions& definitions, hart::ValueStore& values)
      : channel_(channel), definitions_(definitions), values_(values) {}

  // A value the host keeps whatever a read brings.
  void keep(const std::wstring& name, const host::Variant& value);
  // Told of each value the first time a read brings it.
  void on_first_read(std::function<void(const std::wstring& name)> tell) { tell_ = std::move(tell); }
  // Told of each read as it goes out ("reading 2 of 3: command 144 (...)"), and with an empty line when the
  // reads asked for together are over.
  void on_progress(std::function<void(const std::string& line)> show) { show_ = std::move(show); }

  // Reads those of `names` the host does not hold and has not asked for yet. A value asked for while a read
  // is planned or decoded (the component computing a layout) is not read then.
  void read(const std::vector<std::wstring>& names);
  int exchanges() const { return exchanges_; }

 private:
  void send(int command, const std::wstring& index_variable, const host::Variant& index);

  hart::CommandChannel& channel_;
  hart::Definitions& definitions_;
  hart::ValueStore& values_;
  std::map<std::wstring, host::Variant> kept_;
  std::function<void(const std::wstring&)> tell_;
  std::function<void(const std::string&)> show_;
  std::set<std::wstring> asked_;
  bool reading_ = false;
  int exchanges_ = 0;
};

// The channel a method's sends go through: the values a request carries that the host does not hold yet
// are read first, so that the request carries the device's own values where the run set none (and an
// audit trail knows what the device held before). What the component logs while the host looks at the
// request beforehand is the host's business and is dropped: the send itself logs what it logs.
class ReadingChannel final : public hart::CommandChannel {
 public:
  using Reader = std::function<void(const std::vector<std::wstring>& names)>;
  ReadingChannel(hart::CommandChannel& inner, qirhart::Session& session, hart::Definitions& definitions, Reader read)
      : inner_(inner), session_(session), definitions_(definitions), read_(std::move(read)) {}
  hart::CommandOutcome send(int command, hart::ValueStore& values) override;
  // Told of each exchange of the method's own that reached the channel, with the values it went out with
  // and the reply stored into them (a request that could not be built tells nothing).
  using Watcher = std::function<void(int command, const hart::CommandOutcome& outcome, const hart::ValueStore& values)>;
  void on_exchange(Watcher watch) { watch_ = std::move(watch); }

 private:
  void read_request(int command, hart::ValueStore& values);
  Watcher watch_;

  hart::CommandChannel& inner_;
  qirhart::Session& session_;
  hart::Definitions& definitions_;
  Reader read_;
};

// The run's reads, quietly: what the component logs while the host plans and decodes them is the host's
// business, not the method's, and stays out of the run's transcript.
ReadingChannel::Reader quiet_reads(qirhart::Session& session, RunReads& reads);

// The session asks the run's reads for a value it lacks while this lives.
class ReadsMissing {
 public:
  ReadsMissing(qirhart::Session& session, ReadingChannel::Reader read);
  ~ReadsMissing();
  ReadsMissing(const ReadsMissing&) = delete;
  ReadsMissing& operator=(const ReadsMissing&) = delete;

 private:
  qirhart::Context context_;
};

}  // namespace qirhost
