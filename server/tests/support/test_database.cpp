/*
 * Chooses where each test's service keeps its data. That is the given path as a SQLite file, or,
 * when a cluster address file is configured, a PostgreSQL database named from a hash of the path's
 * absolute form. Databases are created through the cluster's postgres database, from the template
 * or empty, at most once per process. One static object drops them all when the process exits.
 */
#include "support/test_database.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "db/open_database.h"

namespace tolvane::testing {

namespace {

constexpr const char* kTemplate = "tolvane_template";

// The cluster's address, written by tools/pg-test-cluster into the file this
// names; read once.
std::string cluster() {
  // Read once: an unset or empty variable gives the empty address that means SQLite, while a named
  // file holding no address throws.
  static const std::string url = [] {
    const char* file = std::getenv("TOLVANE_TEST_POSTGRESQL_FILE");
    std::string text;
    if (file && *file) std::getline(std::ifstream(file), text);
    if (file && *file && text.empty())
      throw std::runtime_error(std::string("no test cluster address in ") + file);
    return text;
  }();
  return url;
}

// Databases this process created; dropped at exit so a long run does not
// fill the cluster.
class Created {
 public:
  ~Created() {
    if (names_.empty()) return;
    // Admin work goes through the postgres database, since a database cannot be dropped while a
    // session is connected to it.
    auto admin = db::open_database(cluster() + "/postgres", 1);
    if (!admin) return;
    for (const auto& name : names_)
      (void)(*admin)->execute_script(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", name));
  }
  // Creates `name` once per process.
  void ensure(const std::string& name, const char* from) {
    std::lock_guard lock(mutex_);
    // Later calls for the same name return early, so opening a peek connection does not recreate
    // the database the service is using.
    if (names_.contains(name)) return;
    auto admin = db::open_database(cluster() + "/postgres", 1);
    if (!admin) throw std::runtime_error("test cluster: " + admin.error());
    (void)(*admin)->execute_script(fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", name));
    auto created = (*admin)->execute_script(
        from ? fmt::format("CREATE DATABASE {} TEMPLATE {} STRATEGY FILE_COPY", name, from)
             : fmt::format("CREATE DATABASE {} TEMPLATE template0", name));
    if (!created) throw std::runtime_error("test database: " + created.error());
    names_.insert(name);
  }

 private:
  std::mutex mutex_;
  std::set<std::string> names_;
};

Created& created() {
  static Created instance;
  return instance;
}

std::string name_for(const std::filesystem::path& path, std::string_view prefix) {
  // The same absolute path always maps to the same name, and the prefix keeps templated and empty
  // databases apart.
  return fmt::format("{}_{:016x}", prefix,
                     std::hash<std::string>{}(std::filesystem::absolute(path).string()));
}

}  // namespace

bool testing_on_postgresql() {
  return !cluster().empty();
}

std::string test_database(const std::filesystem::path& path) {
  if (!testing_on_postgresql()) return path.string();
  std::string name = name_for(path, "t");
  created().ensure(name, kTemplate);
  return cluster() + "/" + name;
}

std::unique_ptr<db::Database> open_test_database(const std::filesystem::path& path) {
  auto db = db::open_database(test_database(path), 1);
  if (!db) throw std::runtime_error("cannot open test database: " + db.error());
  return std::move(*db);
}

std::string empty_postgresql_database(const std::filesystem::path& path) {
  if (!testing_on_postgresql()) return {};
  std::string name = name_for(path, "e");
  created().ensure(name, nullptr);
  return cluster() + "/" + name;
}

}  // namespace tolvane::testing
