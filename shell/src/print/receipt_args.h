#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "print/receipt_job.h"

namespace tolvane {

// Decodes the argument object of print_receipt_silent as the page sends it.
// `pixels` is a JSON array of several million numbers, so it is scanned
// directly into bytes instead of through a document tree; the few other
// members go through the common argument check. A missing argument or one of
// the wrong type (a fractional or negative number, a pixel outside 0–255)
// fails the call before anything is printed.
std::expected<ReceiptArgs, std::string> decode_receipt_args(std::string_view json);

}  // namespace tolvane
