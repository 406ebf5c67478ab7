// The module rules the build declares (src/modules/CMakeLists.txt): a module
// includes only the modules it names, and writes only the tables it owns, so
// a second writer of a ledger table fails here before it ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One manifest entry: the modules a module may include (deps) and the tables it may write (owns).
struct Module {
  std::set<std::string> deps;
  std::set<std::string> owns;
};

// Splits on any whitespace. Repeated words collapse into one entry, and blank text gives an empty
// set, so an empty manifest field declares nothing.
std::set<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> out;
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

// Reads lines of the form name|deps|owns and splits the last two fields into word sets. For
// example, "order|member stock|orders order_products" gives order → deps {member, stock}, owns
// {orders, order_products}. A later line with the same name replaces the earlier one.
std::map<std::string, Module> read_manifest() {
  std::ifstream in(TOLVANE_MODULE_MANIFEST);
  std::map<std::string, Module> modules;
  for (std::string line; std::getline(in, line);) {
    auto a = line.find('|');
    // When the first '|' is missing, a + 1 wraps to 0 and this search fails too, so the check
    // below skips the line.
    auto b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    modules[line.substr(0, a)] = {words(line.substr(a + 1, b - a - 1)), words(line.substr(b + 1))};
  }
  return modules;
}

// Reads the bytes unchanged. An unreadable path yields an empty string, which the scanners treat
// as a file with no includes or writes.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Modules a source names in its includes ("modules/<name>/...").
std::set<std::string> included_modules(const std::string& source) {
  // Captures only the first path segment after "modules/" in a quoted include. Angle-bracket
  // includes and names with capitals or digits are not seen.
  static const std::regex include(R"re(#include\s+"modules/([a-z_]+)/)re");
  std::set<std::string> found;
  for (std::sregex_iterator it(source.begin(), source.end(), include), end; it != end; ++it)
    found.insert((*it)[1]);
  return found;
}

// Tables a source's SQL writes.
std::set<std::string> written_tables(const std::string& source) {
  // The keywords are matched case-sensitively, so a lowercase "updated_at" in a comment is not a
  // write. The table must start with a lowercase letter or '_', which is why "UPDATE {0}" in a
  // format string yields nothing.
  static const std::regex write(R"re(\b(INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+([a-z_]+))re");
  std::set<std::string> found;
  for (std::sregex_iterator it(source.begin(), source.end(), write), end; it != end; ++it)
    found.insert((*it)[2]);
  return found;
}

// Lists only the folder's direct entries, so sources in subfolders are not scanned.
// std::filesystem throws if the folder is missing.
std::vector<fs::path> sources_of(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") files.push_back(entry.path());
  return files;
}

TEST(ModuleBoundaries, ScannerFindsIncludesAndWrites) {
  struct Case {
    std::string source;
    std::set<std::string> includes, writes;
  } cases[] = {
      {"#include \"modules/member/member_ledger.h\"\n#include \"core/clock.h\"", {"member"}, {}},
      {"tx.query(\"UPDATE members SET balance = balance + ? WHERE id = ?\")", {}, {"members"}},
      {"\"INSERT INTO stock_movements (product_id) VALUES (?)\"", {}, {"stock_movements"}},
      {"\"DELETE FROM printer_settings WHERE store_id = ?\"", {}, {"printer_settings"}},
      {"\"SELECT balance FROM members WHERE id = ?\" // updated_at", {}, {}},
      {"fmt::format(\"UPDATE {0} SET\")", {}, {}},
  };
  // Each source is checked by both scanners, so a write must not count as an include and an
  // include must not count as a write.
  for (const Case& c : cases) {
    EXPECT_EQ(included_modules(c.source), c.includes) << c.source;
    EXPECT_EQ(written_tables(c.source), c.writes) << c.source;
  }
}

TEST(ModuleBoundaries, ModulesIncludeOnlyTheirDeclaredDependencies) {
  auto modules = read_manifest();
  // Without this check, an unreadable manifest would leave the loop empty and the test would pass
  // vacuously.
  ASSERT_FALSE(modules.empty()) << TOLVANE_MODULE_MANIFEST;
  for (const auto& [name, module] : modules) {
    // A declared dependency must itself be a manifest entry, so a misspelt name fails here rather
    // than silently allowing nothing.
    for (const std::string& dep : module.deps) EXPECT_TRUE(modules.contains(dep)) << name << " names " << dep;
    // A module's includes of its own folder are always allowed, as the check below shows.
    for (const fs::path& file : sources_of(fs::path(TOLVANE_SERVER_SRC) / "modules" / name))
      for (const std::string& used : included_modules(read_file(file)))
        EXPECT_TRUE(used == name || module.deps.contains(used))
            << file.filename() << " includes module " << used << ", which " << name << " does not declare";
  }
}

TEST(ModuleBoundaries, EveryWrittenTableHasOneOwnerThatAloneWritesIt) {
  auto modules = read_manifest();
  // Maps each table to the first module that claims it. emplace returns false on a second claim,
  // which reports a doubly owned table.
  std::map<std::string, std::string> owner;
  for (const auto& [name, module] : modules)
    for (const std::string& table : module.owns)
      EXPECT_TRUE(owner.emplace(table, name).second) << table << " is owned twice";
  // The second pass needs the owner map complete before it runs, so that a failure can name the
  // module that does own the table.
  for (const auto& [name, module] : modules)
    for (const fs::path& file : sources_of(fs::path(TOLVANE_SERVER_SRC) / "modules" / name))
      for (const std::string& table : written_tables(read_file(file)))
        EXPECT_TRUE(module.owns.contains(table))
            << file.filename() << " writes " << table << ", owned by "
            << (owner.contains(table) ? owner[table] : std::string("no module"));
}

}  // namespace
