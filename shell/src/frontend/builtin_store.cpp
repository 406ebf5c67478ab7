/*
 * Copies the given entries into owned storage, stable-sorts them by path and searches them by
 * binary search. lookup tries find with three fallbacks.
 */
#include "frontend/builtin_store.h"

#include <algorithm>
#include <string>

namespace tolvane {

BuiltinStore::BuiltinStore(std::span<const StoredEntry> entries)
    : storage_(std::make_unique<StoredEntry[]>(entries.size())) {
  std::ranges::copy(entries, storage_.get());
  std::span<StoredEntry> sorted(storage_.get(), entries.size());
  // The sort is stable, so among duplicate paths find returns the one listed first.
  std::ranges::stable_sort(sorted, {}, &StoredEntry::path);
  sorted_ = sorted;
}

std::optional<StoredFile> BuiltinStore::find(std::string_view path) const {
  const auto it = std::ranges::lower_bound(sorted_, path, {}, &StoredEntry::path);
  if (it == sorted_.end() || it->path != path) return std::nullopt;
  return it->file;
}

std::optional<StoredFile> BuiltinStore::lookup(std::string_view key) const {
  if (auto file = find(key)) return file;
  std::string candidate(key);
  candidate.append(".html");
  if (auto file = find(candidate)) return file;
  // Cuts back to the bare key before adding the second suffix: "docs" tries "docs.html", then
  // "docs/index.html".
  candidate.resize(key.size());
  candidate.append("/index.html");
  if (auto file = find(candidate)) return file;
  return find("index.html");
}

}  // namespace tolvane
