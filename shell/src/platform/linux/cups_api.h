/*
 * Declares the table of libcups functions that the CUPS print device calls. It lists queues
 * through an IPP request, looks up a queue, and creates, feeds or cancels a PDF job.
 */
#pragma once
// libcups, opened when printers are first listed or a receipt first printed
// (see core/system_library.h).
#include <cups/cups.h>

#include <expected>
#include <string>

#include "core/system_library.h"

// Each entry pairs the field name callers use, such as c.do_request, with the libcups function
// bound to it. This one list expands both into CupsApi's members and into the binding in
// cups_api(), so adding a function takes one line here.
#define TOLVANE_CUPS_API(X)                   \
  X(last_error, cupsLastError)                \
  X(last_error_string, cupsLastErrorString)   \
  X(ipp_error_string, ippErrorString)         \
  X(ipp_new_request, ippNewRequest)           \
  X(ipp_add_string, ippAddString)             \
  X(ipp_delete, ippDelete)                    \
  X(ipp_first_attribute, ippFirstAttribute)   \
  X(ipp_next_attribute, ippNextAttribute)     \
  X(ipp_get_name, ippGetName)                 \
  X(ipp_get_string, ippGetString)             \
  X(do_request, cupsDoRequest)                \
  X(get_named_dest, cupsGetNamedDest)         \
  X(free_dests, cupsFreeDests)                \
  X(copy_dest_info, cupsCopyDestInfo)         \
  X(free_dest_info, cupsFreeDestInfo)         \
  X(add_option, cupsAddOption)                \
  X(free_options, cupsFreeOptions)            \
  X(create_job, cupsCreateJob)                \
  X(start_document, cupsStartDocument)        \
  X(write_request_data, cupsWriteRequestData) \
  X(finish_document, cupsFinishDocument)      \
  X(cancel_job2, cupsCancelJob2)

namespace tolvane {

struct CupsApi {
  TOLVANE_CUPS_API(TOLVANE_API_FIELD)
};

// The library, loaded once; or why it cannot be.
std::expected<const CupsApi*, std::string> cups_api();

}  // namespace tolvane
