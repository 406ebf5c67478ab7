// Prints through a real cupsd (started by the test fixture, reached through
// CUPS_SERVER) onto a cups-pdf queue, then reads the PDF it wrote.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "command_harness.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// An unset variable reads as empty, which the tests use to decide whether to skip.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Unlike run_command, this ignores the exit status and answers whatever was read, or empty if
// popen fails.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class CupsPrint : public testing::Test {
 protected:
  CommandResult call(std::string_view name, std::string args) { return harness_.call(name, std::move(args)); }

  CommandHarness harness_{make_platform_print_device()};
};

// Runs only when the fixture sets TOLVANE_TEST_NO_SERVER. The prefix is eight characters of three
// UTF-8 bytes each, 24 bytes in all, so a size above 24 means the system's text follows. Printing
// still succeeds as a command, with ok false in its JSON.
TEST_F(CupsPrint, WithoutAServerBothCommandsCarryTheSystemsText) {
  if (env("TOLVANE_TEST_NO_SERVER").empty()) GTEST_SKIP() << "a server is running";
  const auto listed = call("list_printers", "{}");
  ASSERT_FALSE(listed) << *listed;
  EXPECT_TRUE(listed.error().starts_with("枚举打印机失败：") && listed.error().size() > 24) << listed.error();
  const auto printed =
      call("print_receipt_silent",
           R"({"pixels":[0,0,0,255],"width":1,"height":1,"heightMm":5,"printerName":"any"})");
  ASSERT_TRUE(printed) << printed.error();
  EXPECT_TRUE(printed->starts_with(R"({"ok":false,"message":"打开打印机失败：)")) << *printed;
}

TEST_F(CupsPrint, ListsTheServersQueues) {
  if (!env("TOLVANE_TEST_NO_SERVER").empty()) GTEST_SKIP() << "no server";
  const std::string queue = env("TOLVANE_TEST_QUEUE");
  // The expected JSON list holds the fixture's one queue, or nothing.
  EXPECT_EQ(call("list_printers", "{}"), queue.empty() ? "[]" : "[\"" + queue + "\"]");
}

TEST_F(CupsPrint, UnknownQueueIsNotOpened) {
  if (!env("TOLVANE_TEST_NO_SERVER").empty()) GTEST_SKIP() << "no server";
  // One black pixel sent to a queue that doesn't exist; the reply succeeds while ok is false.
  const auto reply =
      call("print_receipt_silent",
           R"({"pixels":[0,0,0,255],"width":1,"height":1,"heightMm":5,"printerName":"no-such-queue"})");
  ASSERT_TRUE(reply) << reply.error();
  const Json answer = Json::parse(*reply);
  EXPECT_FALSE(answer["ok"].get<bool>());
  const auto message = answer["message"].get<std::string>();
  EXPECT_TRUE(message.starts_with("打开打印机失败：")) << message;
  EXPECT_GT(message.size(), std::string("打开打印机失败：").size()) << "the system's text is missing";
}

// A 438 × 1000 receipt: white, a black block at the top left, a red block at
// the bottom right, a grey bar across the middle.
struct Receipt {
  static constexpr int kWidth = 438, kHeight = 1000;
  // Every channel starts at 255, white and opaque; fill never changes alpha.
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kWidth * kHeight * 4, 255);
  Receipt() {
    fill(0, 0, 100, 50, 0, 0, 0);
    fill(300, 900, 438, 1000, 255, 0, 0);
    fill(0, 480, 438, 520, 128, 128, 128);
  }
  // End bounds are exclusive: fill(0, 0, 100, 50, …) paints columns 0–99 of rows 0–49.
  void fill(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
        p[0] = r, p[1] = g, p[2] = b;
      }
    }
  }
};

struct Ppm {
  int width = 0, height = 0;
  std::string data;
  // Red, green, blue at (x, y).
  std::array<int, 3> at(int x, int y) const {
    // Three bytes per pixel, width pixels per row: (2, 1) in a 10-wide image starts at byte 36.
    const auto* p = reinterpret_cast<const unsigned char*>(&data[(std::size_t(y) * width + x) * 3]);
    return {p[0], p[1], p[2]};
  }
};

// Reads the text header (magic, width, height, maximum), then skips the single whitespace byte
// before the samples; magic and maximum are not checked.
Ppm read_ppm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Ppm ppm;
  in >> magic >> ppm.width >> ppm.height >> max;
  in.get();
  ppm.data.assign(std::istreambuf_iterator<char>(in), {});
  return ppm;
}

bool queue_idle() {
  cups_job_t* jobs = nullptr;
  // Zero active jobs on the default server counts as idle.
  const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
  cupsFreeJobs(active, jobs);
  return active == 0;
}

// Only .pdf files count, so the page.ppm written into the same folder later isn't picked up.
std::vector<fs::path> pdfs_in(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().extension() == ".pdf") found.push_back(entry.path());
  }
  return found;
}

TEST_F(CupsPrint, PrintsTheReceiptAsOnePageOf58MmAcrossThePaper) {
  const std::string queue = env("TOLVANE_TEST_QUEUE");
  if (queue.empty()) GTEST_SKIP() << "no queue in this fixture";
  const fs::path out_dir = env("TOLVANE_TEST_PDF_DIR");
  // What the page asks for a receipt 1000 pixels high (7.559 pixels a mm,
  // rounded up, and 4 mm more).
  constexpr int kHeightMm = 137;
  // The cups-pdf PPD's default resolution; the receipt's 438 pixels span the
  // 58 mm of paper, so each is about 1.56 dots of it.
  constexpr int kQueueDpi = 300;
  // 58 / 25.4 × 300 ≈ 685 dots across the paper, and 685 / 438 ≈ 1.564 dots per receipt pixel. The
  // height is 1000 / 7.559 ≈ 132.3, rounded up to 133, plus 4, giving 137.
  constexpr double kDotsPerPixel = 58 / 25.4 * kQueueDpi / Receipt::kWidth;

  Json args;
  args["pixels"] = Receipt().rgba;
  args["width"] = Receipt::kWidth;
  args["height"] = Receipt::kHeight;
  args["heightMm"] = kHeightMm;
  // The queue name is padded with spaces, and the job must still reach the queue.
  args["printerName"] = " " + queue + " ";
  EXPECT_EQ(call("print_receipt_silent", args.dump()), R"({"ok":true,"message":"已发送到打印机"})");

  std::vector<fs::path> pdfs;
  // Polls up to 600 × 50 ms, 30 s in all, until a PDF exists and no job is active.
  for (int i = 0; i < 600 && (pdfs.empty() || !queue_idle()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pdfs = pdfs_in(out_dir);
  }
  ASSERT_EQ(pdfs.size(), 1u) << "cups-pdf wrote no single file";

  const std::string info = run("pdfinfo '" + pdfs[0].string() + "'");
  int pages = 0;
  const auto pages_at = info.find("Pages:");
  ASSERT_NE(pages_at, std::string::npos) << info;
  // pdfinfo reports points; dividing by 72 and multiplying by 25.4 gives millimetres, so 58 mm is
  // about 164.4 pt.
  EXPECT_EQ(std::sscanf(info.c_str() + pages_at, "Pages: %d", &pages), 1);
  EXPECT_EQ(pages, 1);
  double width_pt = 0, height_pt = 0;
  const auto size_at = info.find("Page size:");
  ASSERT_NE(size_at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + size_at, "Page size: %lf x %lf", &width_pt, &height_pt), 2) << info;
  EXPECT_NEAR(width_pt / 72 * 25.4, 58, 0.1);
  EXPECT_NEAR(height_pt / 72 * 25.4, kHeightMm, 0.1);

  const fs::path raster = out_dir / "page";
  // -singlefile writes page.ppm at the queue's resolution: about 685 × 1618 (137 / 25.4 × 300 ≈
  // 1618.1).
  run(fmt::format("pdftoppm -r {} -singlefile '{}' '{}'", kQueueDpi, pdfs[0].string(), raster.string()));
  const Ppm page = read_ppm(raster.string() + ".ppm");
  ASSERT_NEAR(page.width, 58 / 25.4 * kQueueDpi, 1);
  ASSERT_NEAR(page.height, kHeightMm / 25.4 * kQueueDpi, 1);
  // A colour matches when each channel is within 40 of the expected one.
  auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(got[i] - want[i]) > 40) return false;
    }
    return true;
  };
  const std::array<int, 3> white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0}, grey{128, 128, 128};
  struct Spot {
    int x, y;
    std::array<int, 3> colour;
  };
  // Spots in receipt pixels, looked up where they land on the page; below
  // the receipt the paper stays white.
  for (const Spot& spot :
       {Spot{2, 2, black}, Spot{97, 47, black}, Spot{104, 10, white}, Spot{50, 55, white},
        Spot{200, 500, grey}, Spot{200, 470, white}, Spot{305, 905, red}, Spot{435, 997, red},
        Spot{295, 950, white}, Spot{200, 1003, white}, Spot{435, 1010, white}}) {
    // For example, (435, 997) lands at (680, 1559). The spots sit just inside and outside each
    // block. (200, 1003) and (435, 1010) fall below the receipt's 1000 rows but still on the page,
    // at y ≈ 1568 and 1579, below 1618.
    const int x = static_cast<int>(spot.x * kDotsPerPixel), y = static_cast<int>(spot.y * kDotsPerPixel);
    EXPECT_TRUE(near(page.at(x, y), spot.colour))
        << "at " << spot.x << "," << spot.y << ": " << page.at(x, y)[0] << "," << page.at(x, y)[1] << ","
        << page.at(x, y)[2];
  }
}

}  // namespace
}  // namespace tolvane
