/*
 * Declares the table of libzip functions that bundle unpacking calls, taken from the library at
 * run time rather than linked in.
 */
#pragma once
// libzip, opened when a bundle is first unpacked (see
// core/system_library.h).
#include <zip.h>

#include <expected>
#include <string>

#include "core/system_library.h"

// Each entry pairs the field name callers use with the libzip function bound to it. This one list
// expands both into ZipApi's members and into the binding in zip_api(), so adding a function takes
// one line here.
#define TOLVANE_ZIP_API(X)                          \
  X(error_init, zip_error_init)                     \
  X(error_fini, zip_error_fini)                     \
  X(error_strerror, zip_error_strerror)             \
  X(source_buffer_create, zip_source_buffer_create) \
  X(source_free, zip_source_free)                   \
  X(open_from_source, zip_open_from_source)         \
  X(discard, zip_discard)                           \
  X(strerror, zip_strerror)                         \
  X(get_num_entries, zip_get_num_entries)           \
  X(stat_init, zip_stat_init)                       \
  X(stat_index, zip_stat_index)                     \
  X(fopen_index, zip_fopen_index)                   \
  X(fread, zip_fread)                               \
  X(file_strerror, zip_file_strerror)               \
  X(fclose, zip_fclose)

namespace tolvane {

struct ZipApi {
  TOLVANE_ZIP_API(TOLVANE_API_FIELD)
};

// The library, loaded once; or why it cannot be.
std::expected<const ZipApi*, std::string> zip_api();

}  // namespace tolvane
