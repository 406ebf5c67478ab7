/*
 * Holds fixed built-in details plus the active bundle choice. The mutex guards that choice so any
 * thread can copy or replace it.
 */
#include "frontend/frontend_state.h"

namespace tolvane {

FrontendState::FrontendState(std::string builtin_version, std::filesystem::path hot_root,
                             const BuiltinStore& builtin, std::optional<ActiveBundle> active)
    : builtin_version_(std::move(builtin_version)),
      hot_root_(std::move(hot_root)),
      builtin_(builtin),
      active_(std::move(active)) {}

std::optional<ActiveBundle> FrontendState::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void FrontendState::set_active(std::optional<ActiveBundle> bundle) {
  // The old value is destroyed after the lock is released.
  std::unique_lock lock(mutex_);
  // swap leaves the previous bundle in the parameter, which is freed at return, after the unlock
  // below.
  active_.swap(bundle);
  lock.unlock();
}

std::string FrontendState::current_version() const {
  std::lock_guard lock(mutex_);
  return active_ ? active_->version : builtin_version_;
}

}  // namespace tolvane
