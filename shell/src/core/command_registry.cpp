/*
 * Keeps a table from names to entries and runs each call by its mode. Sync handlers answer inline
 * on the main thread. Async and long handlers run on a pool with a deadline scheduled beside them.
 * A shared call record, touched only on the main thread, lets whichever of result or deadline
 * arrives first answer the page. read_args checks argument objects against rule lists.
 */
#include "core/command_registry.h"

#include <fmt/format.h>

#include <limits>
#include <memory>
#include <stdexcept>

#include "core/log.h"

namespace tolvane {

void CommandRegistry::register_command(std::string name, CommandMode mode, CommandHandler handler,
                                       CommandOptions options) {
  // Checked first because emplace alone would quietly keep the old entry instead of failing.
  if (commands_.contains(name)) {
    throw std::logic_error(fmt::format("命令重复注册：{}", name));
  }
  commands_.emplace(std::move(name), Entry{mode, std::move(handler), std::move(options)});
}

void CommandRegistry::dispatch(std::string_view name, std::string args_json, Reply reply) const {
  const auto it = commands_.find(name);
  if (it == commands_.end()) {
    // An unknown name still answers through `reply`, so every dispatch answers exactly once.
    reply(std::unexpected(fmt::format("未知命令：{}", name)));
    return;
  }
  const Entry& entry = it->second;
  if (entry.mode == CommandMode::Sync) {
    reply(entry.handler(args_json));
    return;
  }
  dispatch_async(name, entry, std::move(args_json), std::move(reply));
}

void CommandRegistry::dispatch_async(std::string_view name, const Entry& entry, std::string args_json,
                                     Reply reply) const {
  // Whichever comes first on the main thread answers the page: the result or
  // the deadline. Both are decided there, so no lock is needed.
  struct Call {
    std::string name;
    std::string timeout_text;
    Reply reply;
    bool answered = false;
  };
  // The call record is shared because the deadline task and the result task each hold it. The
  // timeout text is copied so the record does not depend on the registry entry.
  auto call = std::make_shared<Call>(Call{std::string(name), entry.options.timeout_text, std::move(reply)});
  const bool is_long = entry.mode == CommandMode::Long;
  const auto bound = is_long ? bounds_.long_running : bounds_.async;
  TaskRunner& main = main_;
  deadlines_.schedule(bound, [&main, call, bound] {
    main.post([call, bound] {
      if (call->answered) return;
      call->answered = true;
      // Rounds the bound up to whole seconds: 20000 ms gives 20, and 1500 ms gives 2.
      const auto seconds = (bound.count() + 999) / 1000;
      std::string text;
      if (call->timeout_text.empty()) {
        text = fmt::format("桌面命令 {} 在 {} 秒内没有完成，已停止等待，请稍后重试", call->name, seconds);
        log_line(text);
      } else {
        text = fmt::format(fmt::runtime(call->timeout_text), seconds);
        log_line(fmt::format("桌面命令 {}：{}", call->name, text));
      }
      call->reply(std::unexpected(text));
    });
  });
  // The handler copy keeps the command alive even if the registry is torn
  // down while a task is in flight at exit.
  TaskRunner& runner = entry.options.runner ? *entry.options.runner : is_long ? long_workers_ : workers_;
  runner.post([&main, call, handler = entry.handler, args = std::move(args_json)] {
    // The posted lambda is not mutable, so a captured value could not be moved out of it; through
    // the pointer, the result is moved into `reply` instead.
    auto result = std::make_shared<CommandResult>(handler(args));
    main.post([call, result] {
      // A result arriving after the deadline is logged and dropped, since the page has already
      // received the timeout failure.
      if (call->answered) {
        log_line(fmt::format("桌面命令 {} 超时后才完成，结果已丢弃", call->name));
        return;
      }
      call->answered = true;
      call->reply(std::move(*result));
    });
  });
}

namespace {

std::string_view type_name(ArgType type) {
  switch (type) {
    case ArgType::U32: return "无符号 32 位整数";
    case ArgType::Text:
    case ArgType::OptionalText: return "文本";
    case ArgType::Bool: return "布尔值";
    case ArgType::Object: return "对象";
  }
  return "?";
}

bool matches(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::U32:
      // Must fit in uint32. 4294967295 passes, while 4294967296 exceeds the maximum and negative
      // or fractional numbers are not unsigned, so they fail.
      return value.is_number_unsigned() &&
             value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
    case ArgType::Text: return value.is_string();
    case ArgType::OptionalText: return value.is_string() || value.is_null();
    case ArgType::Bool: return value.is_boolean();
    case ArgType::Object: return value.is_object();
  }
  return false;
}

}  // namespace

std::expected<Json, std::string> read_args(std::string_view command, std::string_view args_json,
                                           std::span<const ArgRule> rules) {
  // The parser takes a NUL for the end of its input and would accept
  // whatever follows it unread; JSON text never holds one outside a string
  // escape.
  const bool has_nul = args_json.find('\0') != std::string_view::npos;
  // Empty text counts as an empty object, so a command with required rules reports the first one
  // missing. A parse error yields a discarded value instead of throwing.
  Json args = args_json.empty() ? Json::object() : Json::parse(args_json, nullptr, false);
  if (has_nul || args.is_discarded() || !args.is_object()) {
    return std::unexpected(fmt::format("命令 {} 的参数无效：需要一个 JSON 对象", command));
  }
  for (const ArgRule& rule : rules) {
    const auto it = args.find(rule.name);
    if (it == args.end()) {
      // Only OptionalText may be absent; every other type must be present.
      if (rule.type == ArgType::OptionalText) continue;
      return std::unexpected(fmt::format("命令 {} 缺少参数 {}", command, rule.name));
    }
    if (!matches(*it, rule.type)) {
      return std::unexpected(
          fmt::format("命令 {} 的参数 {} 类型错误：需要{}", command, rule.name, type_name(rule.type)));
    }
  }
  return args;
}

std::string to_reply(const Json& value) {
  // The replace handler substitutes invalid UTF-8 in strings instead of throwing during the dump.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
std::string to_reply(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace tolvane
