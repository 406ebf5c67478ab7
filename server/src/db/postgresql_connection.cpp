#include "db/postgresql_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

namespace tolvane::db {

namespace {

constexpr std::size_t kMaxStatements = 256;

// Type ids from PostgreSQL's catalog (pg_type.dat); stable across versions.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kText = 25, kNumeric = 1700;

struct ResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

bool ok_status(const PGresult* result) {
  auto status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string_view sqlstate(const PGresult* result) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

Value column_value(const PGresult* result, int row, int column, Oid type) {
  if (PQgetisnull(result, row, column)) return std::monostate{};
  const char* text = PQgetvalue(result, row, column);
  switch (type) {
    case kBool: return std::int64_t{text[0] == 't' ? 1 : 0};
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: return std::int64_t{std::strtoll(text, nullptr, 10)};
    case kFloat4:
    case kFloat8: return std::strtod(text, nullptr);
    case kNumeric: {
      // SUM over BIGINT answers NUMERIC; whole numbers stay integers.
      std::string_view digits(text);
      if (digits.find_first_of(".eE") == std::string_view::npos)
        return std::int64_t{std::strtoll(text, nullptr, 10)};
      return std::strtod(text, nullptr);
    }
    default: return std::string(text, static_cast<std::size_t>(PQgetlength(result, row, column)));
  }
}

Oid type_of(const Value& value) {
  switch (value.index()) {
    case 1: return kInt8;
    case 2: return kFloat8;
    case 3: return kText;
    default: return 0;
  }
}

}  // namespace

std::string numbered_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 0;
  for (std::size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      std::size_t end = sql.find(c, i + 1);
      while (end != std::string_view::npos && end + 1 < sql.size() && sql[end + 1] == c)
        end = sql.find(c, end + 2);
      end = end == std::string_view::npos ? sql.size() : end + 1;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t end = sql.find('\n', i);
      if (end == std::string_view::npos) end = sql.size();
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '?') {
      out += fmt::format("${}", ++next);
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

std::expected<std::unique_ptr<PostgresqlConnection>, std::string> PostgresqlConnection::open(
    const std::string& url) {
  std::unique_ptr<PostgresqlConnection> connection(new PostgresqlConnection(PQconnectdb(url.c_str())));
  if (!connection->conn_ || PQstatus(connection->conn_) != CONNECTION_OK)
    return std::unexpected(
        fmt::format("connect: {}", connection->conn_ ? PQerrorMessage(connection->conn_) : "out of memory"));
  // Notices (e.g. "table already exists, skipping") are not failures.
  PQsetNoticeProcessor(
      connection->conn_, [](void*, const char*) {}, nullptr);
  return connection;
}

PostgresqlConnection::~PostgresqlConnection() {
  PQfinish(conn_);
}

bool PostgresqlConnection::broken() const {
  return PQstatus(conn_) != CONNECTION_OK;
}

std::string PostgresqlConnection::failure(std::string_view what, const void* raw) {
  const auto* result = static_cast<const PGresult*>(raw);
  std::string_view state = sqlstate(result);
  retryable_ = retryable_ || state == "40001" || state == "40P01";
  if (broken()) {
    // Statements prepared on the lost session are gone with it.
    PQreset(conn_);
    statements_.clear();
  }
  const char* message = result ? PQresultErrorMessage(result) : "";
  if (!message || !*message) message = PQerrorMessage(conn_);
  return fmt::format("{}: [{}] {}", what, state, message);
}

std::expected<PostgresqlConnection::Prepared*, std::string> PostgresqlConnection::prepared(
    std::string_view sql, const Params& params) {
  if (auto found = statements_.find(sql); found != statements_.end()) return &found->second;
  if (statements_.size() >= kMaxStatements) {
    Result dropped(PQexec(conn_, fmt::format("DEALLOCATE {}", statements_.begin()->second.name).c_str()));
    statements_.erase(statements_.begin());
  }
  std::string name = fmt::format("s{}", next_name_++);
  std::string text = numbered_placeholders(sql);
  Result result(PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(params.size()), nullptr));
  if (!ok_status(result.get()) && sqlstate(result.get()) == "42P18") {
    // A placeholder the statement alone does not type (`? IS NULL`, a
    // selected value) takes the type of the value sent the first time.
    std::vector<Oid> types;
    for (const Value& value : params) types.push_back(type_of(value) ? type_of(value) : kText);
    result.reset(PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data()));
  }
  if (!ok_status(result.get())) return std::unexpected(failure("prepare", result.get()));
  Result described(PQdescribePrepared(conn_, name.c_str()));
  if (!ok_status(described.get())) return std::unexpected(failure("describe", described.get()));
  Prepared statement{std::move(name), nullptr, {}};
  auto columns = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < PQnfields(described.get()); ++i) {
    columns->emplace_back(PQfname(described.get(), i));
    statement.column_types.push_back(PQftype(described.get(), i));
  }
  statement.columns = std::move(columns);
  return &statements_.emplace(std::string(sql), std::move(statement)).first->second;
}

std::expected<Rows, std::string> PostgresqlConnection::query(std::string_view sql, const Params& params) {
  auto statement = prepared(sql, params);
  if (!statement) return std::unexpected(statement.error());
  std::vector<std::string> texts(params.size());
  std::vector<const char*> values(params.size(), nullptr);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (auto* integer = std::get_if<std::int64_t>(&params[i])) {
      texts[i] = std::to_string(*integer);
    } else if (auto* real = std::get_if<double>(&params[i])) {
      texts[i] = fmt::format("{}", *real);  // shortest text that reads back the same double
    } else if (auto* text = std::get_if<std::string>(&params[i])) {
      texts[i] = *text;
    } else {
      continue;  // NULL
    }
    values[i] = texts[i].c_str();
  }
  Result result(PQexecPrepared(conn_, (*statement)->name.c_str(), static_cast<int>(params.size()),
                               values.data(), nullptr, nullptr, 0));
  if (!ok_status(result.get())) return std::unexpected(failure("execute", result.get()));
  const auto& types = (*statement)->column_types;
  int columns = PQnfields(result.get());
  Rows rows;
  rows.reserve(static_cast<std::size_t>(PQntuples(result.get())));
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
      row.push_back(column_value(result.get(), r, c,
                                 static_cast<std::size_t>(c) < types.size()
                                     ? types[static_cast<std::size_t>(c)]
                                     : PQftype(result.get(), c)));
    rows.emplace_back((*statement)->columns, std::move(row));
  }
  return rows;
}

std::expected<void, std::string> PostgresqlConnection::execute_script(std::string_view sql) {
  Result result(PQexec(conn_, std::string(sql).c_str()));
  if (!ok_status(result.get())) return std::unexpected(failure("exec", result.get()));
  return {};
}

}  // namespace tolvane::db
