#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>

#include <random>

#include "print/receipt_args.h"
#include "print/receipt_bitmap.h"

namespace tolvane {
namespace {

constexpr std::uint32_t kWidth = 438;
constexpr std::uint32_t kHeight = 3000;

// A receipt as the layout draws it: white paper, lines of dark text with
// anti-aliased edges, and the arguments serialised the way the page's bridge
// does (compact JSON, `pixels` first).
const std::string& receipt_json() {
  static const std::string text = [] {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> ink(0, 99);
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4, 255);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      if (y % 32 >= 22) continue;  // line spacing
      for (std::uint32_t x = 8; x < kWidth - 8; ++x) {
        const int roll = ink(random);
        if (roll >= 30) continue;
        const auto v = static_cast<std::uint8_t>(roll < 20 ? 0 : roll * 6);
        std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 4];
        p[0] = p[1] = p[2] = v;
      }
    }
    nlohmann::ordered_json args;
    args["pixels"] = pixels;
    args["width"] = kWidth;
    args["height"] = kHeight;
    args["heightMm"] = 376;
    args["printerName"] = "XP-58";
    return args.dump();
  }();
  return text;
}

void decode_and_convert(benchmark::State& state) {
  const std::string& text = receipt_json();
  for (auto _ : state) {
    auto args = decode_receipt_args(text);
    if (!args) state.SkipWithError(args.error().c_str());
    DibBitmap bitmap = to_device_bitmap(std::move(args->pixels), args->width, args->height);
    benchmark::DoNotOptimize(bitmap.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["json_mb"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(decode_and_convert)->Unit(benchmark::kMillisecond);

// The two halves on their own.
void decode_only(benchmark::State& state) {
  const std::string& text = receipt_json();
  for (auto _ : state) {
    auto args = decode_receipt_args(text);
    benchmark::DoNotOptimize(args->pixels.data());
  }
}
BENCHMARK(decode_only)->Unit(benchmark::kMillisecond);

void convert_only(benchmark::State& state) {
  const auto args = decode_receipt_args(receipt_json());
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::uint8_t> pixels = args->pixels;
    state.ResumeTiming();
    DibBitmap bitmap = to_device_bitmap(std::move(pixels), args->width, args->height);
    benchmark::DoNotOptimize(bitmap.bytes.data());
  }
}
BENCHMARK(convert_only)->Unit(benchmark::kMillisecond);

// The reference: simdjson builds its document of the same text, every
// number parsed.
void simdjson_parse(benchmark::State& state) {
  const simdjson::padded_string text(receipt_json());
  // Warmed up once: simdjson reuses its buffers from parse to parse, and
  // the first parse's allocation would otherwise dominate every repetition.
  simdjson::dom::parser parser;
  simdjson::dom::element warm;
  if (parser.parse(text).get(warm)) state.SkipWithError("simdjson failed");
  for (auto _ : state) {
    simdjson::dom::element doc;
    if (parser.parse(text).get(doc)) state.SkipWithError("simdjson failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(simdjson_parse)->Unit(benchmark::kMillisecond);

// What a generic document tree costs, for comparison.
void nlohmann_parse(benchmark::State& state) {
  const std::string& text = receipt_json();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(nlohmann_parse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvane

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=10", only = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {reps.data(), only.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
