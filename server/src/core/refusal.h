#pragma once
// What domain code answers when it does not do what was asked: a refusal
// the user reads (a Chinese sentence), something asked for that is not
// there, or a storage failure whose detail only goes to the log. Domain code
// knows nothing of HTTP; the routes map a Refusal to the envelope.
#include <expected>
#include <string>
#include <type_traits>

namespace tolvane::core {

struct Refusal {
  enum class Kind { kRefused, kNotFound, kStorage };
  Kind kind = Kind::kRefused;
  std::string text;
};

template <class T>
using Result = std::expected<T, Refusal>;

inline std::unexpected<Refusal> refuse(std::string msg) {
  return std::unexpected(Refusal{Refusal::Kind::kRefused, std::move(msg)});
}
inline std::unexpected<Refusal> missing(std::string msg) {
  return std::unexpected(Refusal{Refusal::Kind::kNotFound, std::move(msg)});
}
inline std::unexpected<Refusal> storage_failure(std::string detail) {
  return std::unexpected(Refusal{Refusal::Kind::kStorage, std::move(detail)});
}

// Passes a storage result on, turning its failure text into a Refusal.
template <class T>
Result<T> stored(std::expected<T, std::string> value) {
  if (!value) return storage_failure(std::move(value.error()));
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*value);
}

}  // namespace tolvane::core
