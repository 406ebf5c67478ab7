// The issue a busy store met: an update host that accepts connections and
// never answers, while the automatic update, "立即更新" and the executable's
// download all wait on it. The remembered password must still answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>
#include <string>
#include <vector>

#include "../core/test_threads.h"
#include "app/app_context.h"
#include "app/auto_update.h"
#include "credential/credential_command.h"
#include "credential/fake_credential_store.h"
#include "env_guard.h"
#include "selfupdate/update_commands.h"

namespace tolvane {
namespace {

// A listening socket that is never accepted from: the kernel completes the
// connections, the requests go out, and no answer ever comes. Closing it
// resets the waiting connections.
class SilentHost {
 public:
  SilentHost() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no listening socket");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentHost() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string base() const { return fmt::format("http://127.0.0.1:{}/desktop", port_); }

 private:
  int fd_;
  unsigned port_ = 0;
};

TEST(StalledUpdateHost, DownloadsDoNotHoldUpTheOtherCommands) {
  static const BuiltinStore empty{std::span<const StoredEntry>{}};
  SilentHost host;
  testing_env::EnvGuard base("TOLVANE_DESKTOP_UPDATE_BASE", host.base());
  QueueRunner main;
  FakeCredentialStore store;
  std::vector<std::string> answered;
  {
    AppContext app(main, std::make_shared<FrontendState>("0", "/nonexistent/hot", empty, std::nullopt));
    register_update_commands(app.commands, *app.frontend, app.blocking, {});
    register_credential_commands(app.commands, store);
    const auto note = [&answered](std::string name) {
      return [&answered, name](const CommandResult&) { answered.push_back(name); };
    };

    launch_auto_update(app);
    app.commands.dispatch("apply_frontend_update", "{}", note("apply_frontend_update"));
    app.commands.dispatch("updater_download_and_install", "{}", note("updater_download_and_install"));
    app.commands.dispatch("check_frontend_update", "{}", note("check_frontend_update"));
    app.commands.dispatch("remembered_password", R"({"action":"get","mobile":"13800000000"})",
                          note("remembered_password"));
    main.run_next();
    EXPECT_EQ(answered, std::vector<std::string>{"remembered_password"});
    // Resets the waiting requests so that the pools can finish.
    host.close();
  }
}

}  // namespace
}  // namespace tolvane
