#pragma once
#include <memory>

#include "core/command_registry.h"
#include "core/task_runner.h"
#include "print/print_device.h"

namespace tolvane {

// Registers list_printers and print_receipt_silent over `device`. Both run on
// `printer`, one thread of their own, so two receipts never share the device
// and the window never waits on the spooler; each answers the page within
// the asynchronous bound, with a text of its own when the spooler does not.
void register_print_commands(CommandRegistry& registry, std::shared_ptr<PrintDevice> device,
                             TaskRunner& printer);

}  // namespace tolvane
