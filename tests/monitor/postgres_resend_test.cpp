// The monitor's records sent again to a PostgreSQL store that was restarted under it: a statement in flight
// when the server died may have been kept before it went, and is resent over the new connection (or
// handed back to the record writer, which sends it again). Each event and each sample is kept once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/postgres_server.h"
#include "tools/qirhost/engine/store/store.h"
#include "tools/qirhost/engine/store/store_location.h"

namespace {

using qirhost::plant::EventKind;

qirhost::plant::Event failure(const std::string& time, const std::string& host = "monitor-1") {
  qirhost::plant::Event event;
  event.time = time;
  event.kind = EventKind::kVerdict;
  event.device = {.tag = "FT-0002", .link = "hart-ip://127.0.0.1:5094", .device_id = 0x100002};
  event.verdict = "Failure";
  event.previous = "OK";
  event.message = "FT-0002: Failure (was OK)";
  event.host = host;
  return event;
}

std::vector<qirhost::history::DeviceSamples> samples_at(int second) {
  using namespace std::chrono;
  const qirhost::history::Time time{seconds(1798000000 + second)};
  return {{0x100002, {{time, {{"PV", 27.5, "Cum/h"}, {"loop_current", 12.0, "mA"}}}}}};
}

TEST(PostgresResend, AnEventOrSamplesSentAgainAfterARestartAreKeptOnce) {
  auto& postgres = qirtest::postgres();
  const qirhost::store::Location where{postgres.socket_url(postgres.new_database()), "", ""};
  auto store = qirhost::store::open_store(where, {qirhost::store::Part::kAudit, qirhost::store::Part::kHistory});
  const auto first = store->append(failure("2027-01-05T04:30:00.123Z"));
  store->add_samples(samples_at(0));

  // The server dies after it kept them and before the answers came: the same records come again, over the
  // connection the store makes anew.
  postgres.stop();
  postgres.start();
  EXPECT_EQ(store->append(failure("2027-01-05T04:30:00.123Z")), first) << "the kept event's id";
  store->add_samples(samples_at(0));

  // What differs is another record: a later event, the same one noticed by another monitor, later samples.
  const auto later = store->append(failure("2027-01-05T04:30:00.124Z"));
  const auto elsewhere = store->append(failure("2027-01-05T04:30:00.123Z", "monitor-2"));
  store->add_samples(samples_at(1));
  EXPECT_GT(later, first);
  EXPECT_GT(elsewhere, later);

  qirhost::store::EventFilter filter;
  filter.tag = "FT-0002";
  EXPECT_EQ(store->events(filter, {}).size(), 3u);
  const auto kept = store->read(0x100002, {"PV", "loop_current"}, std::nullopt, std::nullopt);
  EXPECT_EQ(kept.rows.size(), 2u);
  EXPECT_THAT(kept.units, testing::ElementsAre("Cum/h", "mA"));
}

}  // namespace
