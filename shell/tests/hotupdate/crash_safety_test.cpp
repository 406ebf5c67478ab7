#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include <unistd.h>

#include "frontend/bundle_selection.h"
#include "update_test_support.h"

extern char** environ;

namespace tolvane {
namespace {

// A child installs bundles in a loop and is killed at a random moment; the
// hot root it leaves must always name a complete bundle (or none before the
// first installation finished), and the next run must carry on from it.
TEST(CrashSafety, KillingAnInstallationLeavesACompleteBundle) {
  testing::TempDir root;
  const std::filesystem::path hot = root.path() / "frontend";
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::chrono::microseconds install_time{0};
  for (int round = 0; round < 30; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    const std::string child = TOLVANE_CRASH_CHILD;
    const std::string hot_text = hot.string();
    char* argv[] = {const_cast<char*>(child.c_str()), const_cast<char*>(hot_text.c_str()), nullptr};
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(::posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    // Let the child finish 1 to 3 installations (the first round times one),
    // then kill it somewhere inside the next one.
    const int finished = round == 0 ? 1 : std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < finished; ++i) {
      char dot = 0;
      ASSERT_EQ(::read(pipe_fds[0], &dot, 1), 1) << "the child stopped in round " << round;
    }
    if (round == 0) {
      install_time =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }
    // The pause only picks the moment of the kill; nothing waits on it.
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(install_time.count()))(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipe_fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself in round " << round;

    const auto bundle = read_active_bundle(hot);
    ASSERT_TRUE(bundle) << "current.json lost its bundle in round " << round;
    EXPECT_EQ(testing::read_file(bundle->dir / "index.html"), testing::crash_index_html(bundle->version))
        << "round " << round << " version " << bundle->version;
    ::testing::internal::CaptureStdout();
    const auto selected = select_bundle(hot, "0");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(selected, bundle);
  }
}

}  // namespace
}  // namespace tolvane
