#include "print/print_commands.h"

#include "print/receipt_args.h"
#include "print/receipt_job.h"

namespace tolvane {

void register_print_commands(CommandRegistry& registry, std::shared_ptr<PrintDevice> device) {
  registry.register_command("list_printers", CommandMode::Sync, [device](std::string_view) -> CommandResult {
    auto names = device->list_printers();
    if (!names) return std::unexpected("枚举打印机失败：" + names.error());
    return to_reply(Json(*names));
  });
  registry.register_command("print_receipt_silent", CommandMode::Sync,
                            [device](std::string_view args_json) -> CommandResult {
                              auto args = decode_receipt_args(args_json);
                              if (!args) return std::unexpected(std::move(args.error()));
                              const PrintResult result = print_receipt(*device, std::move(*args));
                              OrderedJson answer;
                              answer["ok"] = result.ok;
                              answer["message"] = result.message;
                              return to_reply(answer);
                            });
}

}  // namespace tolvane
