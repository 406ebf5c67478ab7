// Times what the engine does with a downloaded archive (digest, signature,
// installation into the hot root) against the command-line tools doing the
// digest and the unpacking of the same file.
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "hotupdate/bundle_install.h"
#include "hotupdate/sha256.h"
#include "hotupdate/signature.h"
#include "update_test_support.h"

// Lets posix_spawn hand the current environment to the shell.
extern char** environ;

namespace {

using namespace tolvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Script and style files compress like real ones (repeated identifiers,
// varying numbers); pictures and fonts are already compressed and do not.
std::vector<testing::ZipEntry> bundle_entries() {
  // A fixed seed builds the same archive on every run, so timings compare across runs.
  std::mt19937 random(42);
  std::vector<testing::ZipEntry> entries = {{"index.html", "<!doctype html><div id=app></div>"},
                                            {"version.json", "{\"version\":\"202612160800\"}"}};
  const char* words[] = {"const ", "function ", "return ", "export ", "import ",  "this.",
                         "props",  "value",     "=> {",    "}",       ";\n",      "(",
                         ")",      "if (",      "else ",   "await ",  "computed", "ref("};
  // 40 script files of at least 300 KiB each and 52 random pictures of 120 KiB each, about 18.7 MB
  // before compression.
  for (int f = 0; f < 40; ++f) {
    std::string text;
    while (text.size() < 300 * 1024) {
      text += words[random() % std::size(words)];
      if (random() % 4 == 0) text += std::to_string(random() % 100000);
    }
    // A random hexadecimal part makes the names look like hashed build output.
    entries.push_back(
        {fmt::format("assets/chunk-{:02}.{:08x}.js", f, static_cast<unsigned>(random())), text});
  }
  for (int f = 0; f < 52; ++f) {
    std::string bytes(120 * 1024, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    entries.push_back(
        {fmt::format("assets/picture-{:02}.{:08x}.png", f, static_cast<unsigned>(random())), bytes});
  }
  return entries;
}

// Times the whole child, shell start-up included, from spawn until exit; a spawn failure or
// nonzero exit aborts, so a failed run never counts as a fast one.
double run_tools(const std::string& archive, const fs::path& out) {
  const std::string script = fmt::format("sha256sum '{}' >/dev/null && unzip -q -o '{}' -d '{}'",
                                         archive.c_str(), archive.c_str(), out.c_str());
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                  nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) std::abort();
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return ms;
}

// Checks the digest, then the signature, then installs; each failure aborts, so every timing comes
// from a complete install.
double run_engine(const std::string& archive, const std::string& digest, const std::string& public_key,
                  const std::string& signature, const fs::path& hot_root) {
  const auto start = Clock::now();
  if (sha256_hex(archive) != digest) std::abort();
  if (!verify_signature(public_key, signature, archive)) std::abort();
  if (!install_bundle(hot_root, "202612160800", archive)) std::abort();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's vector alone; with 9 values it returns index 4.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument sets the run count, 9 by default; atoi gives 0 for text that is not a
  // number.
  const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  testing::TempDir dir;
  const std::string archive = testing::make_zip(bundle_entries());
  const fs::path archive_file = dir.path() / "bundle.zip";
  testing::write_file(archive_file, archive);
  const auto key = testing::make_test_key();
  const std::string signature = key.sign(archive);
  const std::string digest = sha256_hex(archive);

  std::vector<double> engine, tools;
  // One extra round is run and dropped below.
  for (int i = 0; i < runs + 1; ++i) {
    // Both output folders are removed first, so every install and unzip starts from empty.
    fs::remove_all(dir.path() / "hot");
    fs::remove_all(dir.path() / "unzip");
    // The engine works on the archive already in memory, while the tools read it from the file.
    const double e = run_engine(archive, digest, key.public_setting, signature, dir.path() / "hot");
    const double t = run_tools(archive_file.string(), dir.path() / "unzip");
    if (i == 0) continue;  // warm-up: page cache, first allocation
    engine.push_back(e);
    tools.push_back(t);
  }
  const double e = median(engine);
  const double t = median(tools);
  std::printf("archive: %.1f MB, %zu runs\n", archive.size() / 1e6, engine.size());
  std::printf("engine (sha256 + signature + install_bundle): median %.1f ms\n", e);
  std::printf("sha256sum + unzip:                           median %.1f ms\n", t);
  // The target is only printed, never checked.
  std::printf("ratio: %.2f (target <= 1.5)\n", e / t);
}
