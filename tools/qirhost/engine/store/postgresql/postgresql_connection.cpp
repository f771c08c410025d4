#include "tools/qirhost/engine/store/postgresql/postgresql_connection.h"

#include <cstdlib>

#include "tools/qirhost/engine/store/postgresql/postgresql_url.h"

namespace qirhost::store::postgresql {
namespace {

std::string error_of(PGconn* connection) {
  std::string text = PQerrorMessage(connection);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // libpq's words may run over several lines (each try of a host); a message is one line.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text.empty() ? "no answer" : text;
}

bool succeeded(const PGresult* result) {
  const auto status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

void Params::bind(int index, double number) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  at(index) = std::string(text, end);
}

double Row::real(int column) const { return std::strtod(PQgetvalue(result_, row_, column), nullptr); }

Connection::Connection(const std::string& url) : where_(masked_url(url)) {
  // The URL goes to libpq alone, which keeps it to connect again; nothing of it but the masked form is
  // kept here.
  connection_ = PQconnectdb(url.c_str());
  if (!connection_) throw StoreError("cannot open the store " + where_ + ": out of memory");
  if (PQstatus(connection_) != CONNECTION_OK) {
    const std::string why = without_password(error_of(connection_), url);
    PQfinish(connection_);
    connection_ = nullptr;
    throw StoreError("cannot open the store " + where_ + ": " + why);
  }
  // The notices of CREATE ... IF NOT EXISTS and the like are nobody's business on standard error.
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() { PQfinish(connection_); }

PGresult* Connection::send(const std::string& sql, const Params& params) {
  if (params.values().empty()) return PQexec(connection_, sql.c_str());
  std::vector<const char*> values;
  for (const auto& value : params.values()) values.push_back(value ? value->c_str() : nullptr);
  return PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                      nullptr, 0);
}

Result Connection::run(const std::string& sql, const Params& params) {
  PGresult* result = send(sql, params);
  // A server restarted since the last statement: outside a transaction nothing is lost by asking again.
  if (!succeeded(result) && PQstatus(connection_) == CONNECTION_BAD && !in_transaction_) {
    PQclear(result);
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK) throw StoreError(error_of(connection_));
    result = send(sql, params);
  }
  if (!succeeded(result)) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const std::string why = primary ? primary : "";
    PQclear(result);
    throw StoreError(why.empty() ? error_of(connection_) : why);
  }
  return Result(result);
}

void Connection::in_transaction(const std::function<void()>& work) {
  run("BEGIN");
  in_transaction_ = true;
  try {
    work();
    run("COMMIT");
    in_transaction_ = false;
  } catch (...) {
    in_transaction_ = false;
    if (PQstatus(connection_) == CONNECTION_OK) PQclear(PQexec(connection_, "ROLLBACK"));
    throw;
  }
}

}  // namespace qirhost::store::postgresql
