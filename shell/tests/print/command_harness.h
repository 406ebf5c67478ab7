#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "print/print_commands.h"

namespace tolvane {

// The print commands in a registry of their own, called the way the page
// calls them: by name, with the argument object's JSON text.
class CommandHarness {
 public:
  explicit CommandHarness(std::shared_ptr<PrintDevice> device) {
    register_print_commands(registry_, device, runner_);
  }

  CommandResult call(std::string_view name, std::string args) {
    CommandResult result = std::unexpected(std::string("no reply"));
    registry_.dispatch(name, std::move(args), [&](CommandResult r) { result = std::move(r); });
    return result;
  }

 private:
  InlineRunner runner_;
  CommandRegistry registry_{runner_, runner_};
};

}  // namespace tolvane
