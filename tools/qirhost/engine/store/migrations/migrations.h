// The steps that bring a database's schema up to what this qirhost keeps, per backend and file, from the
// SQL files in this folder. A database counts the steps it has taken in its table schema_version.
#pragma once

#include <string>
#include <vector>

namespace qirhost::store {

struct Migration {
  int version = 0;   // the step's number, from 1, as its file name begins
  const char* name;  // the file's name without .sql
  const char* sql;
};

// The steps of one set, in order: "sqlite/audit" (audit.db), "sqlite/history" (history.db), "postgresql".
std::vector<Migration> migrations(const std::string& set);

}  // namespace qirhost::store
