#pragma once
#include <memory>

#include "core/command_registry.h"
#include "print/print_device.h"

namespace tolvane {

// Registers list_printers and print_receipt_silent over `device`. Both run on
// the main thread, so two receipts never share the device.
void register_print_commands(CommandRegistry& registry, std::shared_ptr<PrintDevice> device);

}  // namespace tolvane
