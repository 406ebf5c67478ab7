#pragma once
// A system library opened when a feature first needs it, not at start-up:
// the sign-in page then maps none of the network, printing and signature
// libraries (with everything they pull in) that it never uses. Each user
// keeps a table of the functions it calls, filled from the library:
//
//   #define FOO_API(X) X(init, foo_init) X(free, foo_free)
//   struct FooApi { FOO_API(TOLVANE_API_FIELD) };
//   static const auto foo = load_api<FooApi>("libfoo.so.1",
//       [](SystemLibrary& library, FooApi& api) { FOO_API(TOLVANE_API_BIND) });
//
// The library stays loaded for the rest of the process once opened.
#include <cstring>
#include <expected>
#include <string>

namespace tolvane {

class SystemLibrary {
 public:
  explicit SystemLibrary(const char* file_name);

  // True when the library and every function asked for so far were found.
  bool ok() const { return error_.empty(); }
  // Why not, in the words the page shows.
  const std::string& error() const { return error_; }

  template <typename Function>
  void bind(Function*& slot, const char* symbol) {
    static_assert(sizeof(Function*) == sizeof(void*));
    void* address = find(symbol);
    std::memcpy(static_cast<void*>(&slot), static_cast<const void*>(&address), sizeof slot);
  }

 private:
  void* find(const char* symbol);
  const char* file_name_;
  void* handle_ = nullptr;
  std::string error_;
};

// Opens `file_name` and fills an `Api` with `bind(library, api)`; fails
// with the library's error text when anything is missing.
template <typename Api, typename Bind>
std::expected<Api, std::string> load_api(const char* file_name, Bind bind) {
  SystemLibrary library(file_name);
  Api api;
  bind(library, api);
  if (!library.ok()) return std::unexpected(library.error());
  return api;
}

// The table kept for the process, as its users take it.
template <typename Api>
std::expected<const Api*, std::string> api_of(const std::expected<Api, std::string>& loaded) {
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

}  // namespace tolvane

// NOLINTNEXTLINE(bugprone-macro-parentheses): a declared name cannot be parenthesised.
#define TOLVANE_API_FIELD(member, symbol) decltype(&::symbol) member = nullptr;
#define TOLVANE_API_BIND(member, symbol) library.bind(api.member, #symbol);
