#pragma once
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/deadline_timer.h"
#include "core/task_runner.h"

namespace tolvane {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A command answers a JSON text (the serialised answer) or fails with a text
// that the page receives unchanged as the rejection reason.
using CommandResult = std::expected<std::string, std::string>;

enum class CommandMode {
  Sync,   // runs to completion on the main thread, so sync commands never overlap
  Async,  // runs on the worker pool; its answer is delivered on the main thread
  Long,   // a download: like Async, but on threads of its own and with a longer bound
};

// How long the page waits for an asynchronous command. A command whose
// backend has not answered by then fails with a text saying so; its late
// result is dropped. Downloads carry their own time limit below this bound.
struct CommandBounds {
  std::chrono::milliseconds async = std::chrono::seconds(20);
  std::chrono::milliseconds long_running = std::chrono::minutes(25);
};

enum class ArgType {
  U32,           // whole number 0..4294967295
  Text,          // string
  OptionalText,  // string, null or absent
  Bool,
  Object,
};

struct ArgRule {
  std::string_view name;
  ArgType type;
};

// The page sends one JSON object of named arguments. `args_json` is that
// object's text exactly as the page sent it: most commands read it with
// `read_args`, a command with a large argument may decode it itself.
using CommandHandler = std::function<CommandResult(std::string_view args_json)>;

// What an asynchronous command may choose beyond its mode.
struct CommandOptions {
  // Runs the command here instead of the mode's pool: a device driven one
  // call at a time gets a thread of its own, which a stuck call holds alone.
  TaskRunner* runner = nullptr;
  // The page's failure text at the bound instead of the general one; "{}"
  // stands for the bound in seconds.
  std::string timeout_text;
};

class CommandRegistry {
 public:
  using Reply = std::function<void(CommandResult)>;

  // `main` runs work on the window's thread, `workers` is the pool of the
  // asynchronous commands and `long_workers` that of the downloads, so that
  // a download never holds a thread another command needs.
  CommandRegistry(TaskRunner& main, TaskRunner& workers, TaskRunner& long_workers, CommandBounds bounds = {})
      : main_(main), workers_(workers), long_workers_(long_workers), bounds_(bounds) {}
  CommandRegistry(TaskRunner& main, TaskRunner& workers) : CommandRegistry(main, workers, workers) {}

  // A duplicate name is a programming error caught at start-up: throws
  // std::logic_error.
  void register_command(std::string name, CommandMode mode, CommandHandler handler,
                        CommandOptions options = {});

  // Call on the main thread. `reply` is always called exactly once, on the
  // main thread (for sync commands before dispatch returns; for the others
  // within their bound).
  void dispatch(std::string_view name, std::string args_json, Reply reply) const;

  bool contains(std::string_view name) const { return commands_.contains(name); }

 private:
  struct Entry {
    CommandMode mode;
    CommandHandler handler;
    CommandOptions options;
  };
  void dispatch_async(std::string_view name, const Entry& entry, std::string args_json, Reply reply) const;

  TaskRunner& main_;
  TaskRunner& workers_;
  TaskRunner& long_workers_;
  CommandBounds bounds_;
  mutable DeadlineTimer deadlines_;
  std::map<std::string, Entry, std::less<>> commands_;
};

// Parses the argument object and checks every listed argument's presence and
// type before a command acts. Arguments not listed are passed through. Fails
// with a text naming the command and the argument.
std::expected<Json, std::string> read_args(std::string_view command, std::string_view args_json,
                                           std::span<const ArgRule> rules);

// Serialises an answer for a command reply.
std::string to_reply(const Json& value);
std::string to_reply(const OrderedJson& value);

}  // namespace tolvane
