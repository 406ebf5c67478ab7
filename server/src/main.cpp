// tolvane-server: the store service. Opens (and migrates) the database,
// optionally seeds the demo brand, and serves the API and the UI folder until
// SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>

#include "app/backup.h"
#include "app/backup_schedule.h"
#include "app/options.h"
#include "app/periodic_task.h"
#include "auth/password.h"
#include "auth/sessions.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/settings.h"
#include "db/data_move.h"
#include "db/migrations.h"
#include "db/open_database.h"
#include "demo/demo_seed.h"
#include "http/http_server.h"
#include "modules/coupon/coupon_ledger.h"
#include "modules/module.h"

using namespace tolvane;

int main(int argc, char** argv) {
  if (argc > 1 && (std::string_view(argv[1]) == "backup" || std::string_view(argv[1]) == "restore"))
    return app::run_backup_command(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "move") return db::run_move_command(argc - 1, argv + 1);
  if (argc > 1 && std::string_view(argv[1]) == "migrate") return db::run_migrate_command(argc - 1, argv + 1);
  auto options = app::parse_options(argc, argv);
  if (!options) {
    fmt::print(stderr, "{}\n{}\n", options.error(), app::kUsage);
    return 2;
  }
  if (!auth::init_crypto()) {
    core::log_line("error", "libsodium failed to start");
    return 1;
  }
  // Signals are taken by one waiting thread instead of a handler, so the
  // stop runs in ordinary code; every thread started later inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  core::Settings settings = core::Settings::from_environment();
  settings.releases_dir = options->releases_dir.string();
  if (settings.upload_dir.empty())
    settings.upload_dir =
        db::is_postgresql_url(options->db_path)
            ? (std::filesystem::current_path() / "uploads").string()
            : (std::filesystem::absolute(options->db_path).parent_path() / "uploads").string();
  auto db = db::open_database(options->db_path);
  if (!db) {
    core::log_line("error", fmt::format("cannot open database: {}", db.error()));
    return 1;
  }
  auto migrated = db::apply_migrations(**db, db::embedded_migrations());
  if (!migrated) {
    core::log_line("error", migrated.error());
    return 1;
  }
  if (*migrated > 0)
    core::log_line(
        "db", fmt::format("applied {} migration(s) to {}", *migrated, db::describe_target(options->db_path)));
  if (options->demo) {
    auto seeded = demo::seed_demo(**db, settings);
    if (!seeded) {
      core::log_line("error", fmt::format("demo data: {}", seeded.error()));
      return 1;
    }
    core::log_line("demo", *seeded ? fmt::format("demo brand created; owner {}, cashier {}",
                                                 settings.demo_mobile, settings.demo_cashier_mobile)
                                   : "database already holds accounts; demo data not added");
  }

  // A PostgreSQL database is copied by its server's own tools (pg_dump).
  std::optional<app::BackupSchedule> backups;
  if (!db::is_postgresql_url(options->db_path)) backups.emplace(options->db_path);
  // Copies past their end are booked expired before the service answers and
  // then every hour, so the figures count them by day even for members
  // nobody looks at.
  auto expire_coupons = [&db] {
    auto expired = coupon::expire_due_coupons(**db, std::nullopt, core::now_ms());
    if (!expired)
      core::log_line("coupon", fmt::format("expiry sweep failed: {}", expired.error()));
    else if (*expired > 0)
      core::log_line("coupon", fmt::format("{} coupon(s) expired", *expired));
  };
  expire_coupons();
  app::PeriodicTask coupon_expiry(std::chrono::hours(1), expire_coupons, std::chrono::hours(1));
  auth::Sessions sessions(**db, settings.token_ttl_ms);
  sms::OutboxSmsGateway sms_gateway(**db);
  modules::Services services{**db, sessions, sms_gateway, settings};
  http::Router router;
  router.set_authenticator([&sessions](std::string_view token) { return sessions.authenticate(token); });
  modules::register_all_modules(router, services);

  http::HttpOptions http_options;
  http_options.host = options->host;
  http_options.port = options->port;
  http_options.dist_dir = options->dist_dir;
  http_options.allowed_origins.insert(settings.extra_origins.begin(), settings.extra_origins.end());
  http::HttpServer server(http_options, router);
  int port = server.bind();
  if (port < 0) {
    core::log_line("error", fmt::format("cannot listen on {}:{}", options->host, options->port));
    return 1;
  }
  // Tests and scripts read the port from this line.
  fmt::print("listening on http://{}:{}\n", options->host, port);
  std::fflush(stdout);

  std::thread stopper([&server, stop_signals] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });
  bool ok = server.run();
  // run() also ends when listening fails; wake the waiter so it can be
  // joined. Should it have woken already, the signal stays blocked and pending.
  kill(getpid(), SIGTERM);
  stopper.join();
  core::log_line("stop", "service stopped");
  return ok ? 0 : 1;
}
