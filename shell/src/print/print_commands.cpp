/*
 * Connects the print device to the command registry. list_printers answers with the filtered names
 * as a JSON array, and print_receipt_silent decodes its arguments and runs one receipt job. Both
 * commands share the one device and run asynchronously on the `printer` runner. Each has its own
 * timeout text, in which {} takes the bound in seconds.
 */
#include "print/print_commands.h"

#include "print/receipt_args.h"
#include "print/receipt_job.h"

namespace tolvane {

void register_print_commands(CommandRegistry& registry, std::shared_ptr<PrintDevice> device,
                             TaskRunner& printer) {
  registry.register_command("list_printers", CommandMode::Async,
                            [device](std::string_view) -> CommandResult {
                              auto names = device->list_printers();
                              if (!names) return std::unexpected("枚举打印机失败：" + names.error());
                              return to_reply(Json(*names));
                            },
                            {&printer, "系统打印服务在 {} 秒内没有列出打印机，请检查打印服务后重试"});
  // A receipt the spooler takes after the bound may still come out, so the
  // text asks to look before printing again.
  registry.register_command(
      "print_receipt_silent", CommandMode::Async,
      [device](std::string_view args_json) -> CommandResult {
        auto args = decode_receipt_args(args_json);
        if (!args) return std::unexpected(std::move(args.error()));
        // Printing problems come back as ok false with a message rather than as a command error.
        // Only arguments that cannot be decoded make the command fail.
        const PrintResult result = print_receipt(*device, std::move(*args));
        OrderedJson answer;
        answer["ok"] = result.ok;
        answer["message"] = result.message;
        return to_reply(answer);
      },
      {&printer, "打印机在 {} 秒内没有响应，小票可能稍后才打出，请先查看打印机再决定是否重打"});
}

}  // namespace tolvane
