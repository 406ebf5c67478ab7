#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "frontend/builtin_store.h"

namespace tolvane {

struct ActiveBundle {
  std::string version;
  std::filesystem::path dir;  // hot root joined with version
  bool operator==(const ActiveBundle&) const = default;
};

// The one bundle choice of the process, shared by the resource handler and
// every command. The lock guards only the active bundle and is held only to
// copy or replace it, never during file access.
class FrontendState {
 public:
  FrontendState(std::string builtin_version, std::filesystem::path hot_root, const BuiltinStore& builtin,
                std::optional<ActiveBundle> active);

  const std::string& builtin_version() const { return builtin_version_; }
  const std::filesystem::path& hot_root() const { return hot_root_; }
  const BuiltinStore& builtin() const { return builtin_; }

  std::optional<ActiveBundle> active() const;
  void set_active(std::optional<ActiveBundle> bundle);
  // The active bundle's version, else the built-in version.
  std::string current_version() const;

 private:
  const std::string builtin_version_;
  const std::filesystem::path hot_root_;
  const BuiltinStore& builtin_;
  mutable std::mutex mutex_;
  std::optional<ActiveBundle> active_;
};

}  // namespace tolvane
