// One connection to a PostgreSQL store through libpq: statements with text parameters, short
// transactions, and one new try over a new connection when the server went away between two statements
// (a restarted database), so that a long-running process keeps its records through a restart.
#pragma once

#include <libpq-fe.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/qirhost/engine/store/store.h"

namespace qirhost::store::postgresql {

// A statement's parameters in text form, numbered from 1 as in $1; nothing for NULL.
class Params {
 public:
  void bind(int index, const std::string& text) { at(index) = text; }
  // The parameter is NULL.
  void bind_null(int index) { at(index).reset(); }
  void bind(int index, double number);
  template <typename Number>
  void bind(int index, const std::optional<Number>& number) {
    auto& value = at(index);
    if (number) value = std::to_string(*number);
  }
  const std::vector<std::optional<std::string>>& values() const { return values_; }

 private:
  std::optional<std::string>& at(int index) {
    if (values_.size() < static_cast<std::size_t>(index)) values_.resize(index);
    return values_[index - 1];
  }
  std::vector<std::optional<std::string>> values_;
};

// One row of a result, read as the backends' rows are (audit/audit_rows.h).
class Row {
 public:
  Row(const PGresult* result, int row) : result_(result), row_(row) {}
  std::string text(int column) const { return PQgetvalue(result_, row_, column); }
  template <typename Number>
  std::optional<Number> number(int column) const {
    if (PQgetisnull(result_, row_, column)) return std::nullopt;
    const char* text = PQgetvalue(result_, row_, column);
    std::int64_t value = 0;
    std::from_chars(text, text + PQgetlength(result_, row_, column), value);
    return static_cast<Number>(value);
  }
  double real(int column) const;

 private:
  const PGresult* result_;
  int row_;
};

class Result {
 public:
  explicit Result(PGresult* result) : result_(result, PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  Row row(int index) const { return Row(result_.get(), index); }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class Connection {
 public:
  // Connects to the database at `url`. Throws StoreError naming the URL with its password masked.
  explicit Connection(const std::string& url);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The URL with its password masked.
  const std::string& where() const { return where_; }

  // Runs one statement; without parameters, `sql` may hold several. Throws StoreError with the server's
  // words.
  Result run(const std::string& sql, const Params& params = {});
  // Runs `work` in one transaction: all of its statements or, throwing, none.
  void in_transaction(const std::function<void()>& work);

 private:
  PGresult* send(const std::string& sql, const Params& params);

  PGconn* connection_ = nullptr;
  std::string where_;
  bool in_transaction_ = false;
};

}  // namespace qirhost::store::postgresql
