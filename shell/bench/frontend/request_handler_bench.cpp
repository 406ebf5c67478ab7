/*
 * Benchmarks handle_request serving the large asset and index.html, once from the embedded bundle
 * and once from a hot bundle on disk, beside a plain whole-file read as the floor. HotCopy copies
 * three files out of the embedded bundle into a per-process temporary folder on the first call to
 * hot_copy, and removes that folder at program exit. main adds default repetition flags, sends
 * standard output to /dev/null during the runs, and writes the report to a saved copy of the
 * original standard output.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "frontend/request_handler.h"

namespace tolvane {
namespace {

// A path inside the bundle; requests use it with a leading slash.
constexpr std::string_view big_asset = "assets/big.0123abcd.js";

// A hot bundle on disk holding the same files as the embedded bench bundle.
class HotCopy {
 public:
  // The process id in the folder name keeps concurrent runs apart.
  HotCopy()
      : root_(std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()))) {
    const auto dir = root_ / "202612090000";
    for (const auto name : {big_asset, std::string_view("index.html"), std::string_view("version.json")}) {
      // file is dereferenced without a check, so all three names must be present in the embedded
      // bundle.
      const auto file = embedded_bundle().find(name);
      std::filesystem::create_directories((dir / name).parent_path());
      std::ofstream(dir / name, std::ios::binary)
          .write(file->bytes.data(), std::streamsize(file->bytes.size()));
    }
  }
  ~HotCopy() { std::filesystem::remove_all(root_); }
  ActiveBundle active() const { return {"202612090000", root_ / "202612090000"}; }

 private:
  std::filesystem::path root_;
};

// A function-local static is built on first use and destroyed at exit, so benchmarks that never
// call this never write to disk.
const HotCopy& hot_copy() {
  static const HotCopy copy;
  return copy;
}

// Counts the body size of the last iteration times the iteration count; any status other than 200
// marks the benchmark as failed.
void run(benchmark::State& state, const FrontendState& frontend, std::string_view path) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = handle_request(frontend, path);
    if (response.status != 200) state.SkipWithError("unexpected status");
    bytes = response.body_view().size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_BuiltinAsset1MiB(benchmark::State& state) {
  // With no active hot bundle, everything comes from the embedded bundle.
  const FrontendState frontend("202612080348", "/unused", embedded_bundle(), std::nullopt);
  run(state, frontend, "/assets/big.0123abcd.js");
}

void BM_HotAsset1MiB(benchmark::State& state) {
  const FrontendState frontend("202612080348", "/unused", embedded_bundle(), hot_copy().active());
  run(state, frontend, "/assets/big.0123abcd.js");
}

void BM_BuiltinIndex(benchmark::State& state) {
  const FrontendState frontend("202612080348", "/unused", embedded_bundle(), std::nullopt);
  run(state, frontend, "/");
}

void BM_HotIndex(benchmark::State& state) {
  const FrontendState frontend("202612080348", "/unused", embedded_bundle(), hot_copy().active());
  run(state, frontend, "/");
}

// The floor for the hot case: the same file read whole with nothing around it.
void BM_ReadFileFloor1MiB(benchmark::State& state) {
  // Reads the very file the hot benchmarks serve.
  const auto file = hot_copy().active().dir / big_asset;
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::filesystem::file_size(file), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(file)));
}

BENCHMARK(BM_BuiltinAsset1MiB);
BENCHMARK(BM_HotAsset1MiB);
BENCHMARK(BM_ReadFileFloor1MiB);
BENCHMARK(BM_BuiltinIndex);
BENCHMARK(BM_HotIndex);

}  // namespace
}  // namespace tolvane

int main(int argc, char** argv) {
  // Medians over ten runs unless the caller asks otherwise (later flags win).
  std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=10"),
                          const_cast<char*>("--benchmark_report_aggregates_only=true")};
  args.insert(args.end(), argv + 1, argv + argc);
  // Initialize removes the flags it knows and updates count, so anything left over is unrecognized
  // and ends the program with 1.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  // Every index.html request writes a log line to standard output; those go
  // to /dev/null so the report stays readable.
  const int report_fd = ::dup(STDOUT_FILENO);
  // Flushes first so output still buffered goes to the real output and not to /dev/null.
  std::fflush(stdout);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  ::dup2(null_fd, STDOUT_FILENO);
  ::close(null_fd);
  // Opens a new stream on the saved descriptor through /proc, which needs Linux.
  std::ofstream report("/proc/self/fd/" + std::to_string(report_fd));
  // A terminal gets the default console output; anything else gets the tabular layout.
  benchmark::ConsoleReporter reporter(::isatty(report_fd) ? benchmark::ConsoleReporter::OO_Defaults
                                                          : benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&report);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
