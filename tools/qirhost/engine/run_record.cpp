/*
 * Appends a run to a file as one JSON object per line, a heading and then the events. Both go
 * through write(), which flushes every line, so that lines already written do not wait in the
 * stream's buffer if the run stops early.
 */
#include "tools/qirhost/engine/run_record.h"

#include <chrono>
#include <ctime>

#include "tools/qirhost/engine/host_options.h"
#include "tools/qirhost/engine/json/event_json.h"

namespace qirhost {
namespace {

std::string utc_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The format gives 20 characters for a four-digit year, plus the terminator.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

// Opened for appending, so records already in the file stay.
RunRecord::RunRecord(const std::filesystem::path& file) : path_(file), out_(file, std::ios::app) {
  if (!out_) throw BadInput("cannot write the record file " + file.string());
}

void RunRecord::heading(const std::string& method, const std::string& link, const hart::ValueStore& values) {
  Json heading{{"event", "record"}, {"date", utc_now()}, {"method", method}, {"link", link}};
  for (const wchar_t* name : {L"manufacturer_id", L"device_type", L"device_id", L"tag"}) {
    std::string key;
    // Narrowing character by character works because these names are plain ASCII.
    for (const wchar_t* c = name; *c; ++c) key.push_back(static_cast<char>(*c));
    heading[key] = json_value(values.get(name));
  }
  write(heading);
}

void RunRecord::event(const qirhart::runtime::Event& event) { write(event_json(event)); }

void RunRecord::write(const Json& line) {
  out_ << line.dump() << "\n" << std::flush;
  // Tested after the flush, so a failed write shows at the line that caused it.
  if (!out_) throw std::runtime_error("cannot write the record file " + path_.string());
}

}  // namespace qirhost
