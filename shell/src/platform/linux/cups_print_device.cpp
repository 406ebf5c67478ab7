#include "platform/linux/cups_print_device.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "platform/linux/cups_api.h"

namespace tolvane {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// Every step after listing or opening runs with the library already
// loaded by them.
const CupsApi& cups() {
  return **cups_api();
}

std::string last_error() {
  const char* text = cups().last_error_string();
  return text && *text ? text : cups().ipp_error_string(cups().last_error());
}

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Millimetres from tenths, without a trailing ".0" (CUPS reads both).
std::string mm_text(std::int16_t tenths) {
  return tenths % 10 == 0 ? fmt::format("{}", tenths / 10) : fmt::format("{:.1f}", tenths / 10.0);
}

}  // namespace

void CupsPrintDevice::SurfaceDeleter::operator()(cairo_surface_t* surface) const {
  cairo_surface_destroy(surface);
}
void CupsPrintDevice::CairoDeleter::operator()(cairo_t* cr) const {
  cairo_destroy(cr);
}

void CupsPrintDevice::DestDeleter::operator()(cups_dest_t* dest) const {
  cups().free_dests(1, dest);
}
void CupsPrintDevice::InfoDeleter::operator()(cups_dinfo_t* info) const {
  cups().free_dest_info(info);
}

CupsPrintDevice::~CupsPrintDevice() {
  do_delete_dc();
  do_close_printer();
}

std::expected<std::vector<std::string>, std::string> CupsPrintDevice::do_list_printers() {
  const auto loaded = cups_api();
  if (!loaded) return std::unexpected(loaded.error());
  const CupsApi& c = **loaded;
  // Asking the server directly lists exactly its queues, without a network
  // browse that would add seconds and printers the store does not own.
  ipp_t* request = c.ipp_new_request(IPP_OP_CUPS_GET_PRINTERS);
  c.ipp_add_string(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-name");
  std::unique_ptr<ipp_t, decltype(c.ipp_delete)> response(c.do_request(CUPS_HTTP_DEFAULT, request, "/"),
                                                          c.ipp_delete);
  std::vector<std::string> names;
  // A server without queues answers "not found".
  if (c.last_error() == IPP_STATUS_ERROR_NOT_FOUND) return names;
  if (!response || c.last_error() > IPP_STATUS_OK_EVENTS_COMPLETE) return std::unexpected(last_error());
  for (ipp_attribute_t* attr = c.ipp_first_attribute(response.get()); attr;
       attr = c.ipp_next_attribute(response.get())) {
    const char* attr_name = c.ipp_get_name(attr);
    if (attr_name && std::string_view(attr_name) == "printer-name") {
      if (const char* value = c.ipp_get_string(attr, 0, nullptr)) names.emplace_back(value);
    }
  }
  return names;
}

std::expected<void, std::string> CupsPrintDevice::do_open_printer(const std::string& name) {
  const auto loaded = cups_api();
  if (!loaded) return std::unexpected(loaded.error());
  const CupsApi& c = **loaded;
  do_close_printer();
  dest_.reset(c.get_named_dest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
  if (!dest_) {
    return std::unexpected(c.last_error() == IPP_STATUS_ERROR_NOT_FOUND ||
                                   c.last_error() <= IPP_STATUS_OK_EVENTS_COMPLETE
                               ? fmt::format("找不到打印机 {}（{}）", name, last_error())
                               : last_error());
  }
  return {};
}

long CupsPrintDevice::do_device_mode_size() {
  return dest_ ? static_cast<long>(sizeof(PageSettings)) : 0;
}

long CupsPrintDevice::do_read_device_mode(long size) {
  if (!dest_) return 0;
  const CupsApi& c = cups();
  info_.reset(c.copy_dest_info(CUPS_HTTP_DEFAULT, dest_.get()));
  if (!info_) return 0;
  return size;
}

void CupsPrintDevice::do_set_page_settings(const PageSettings& settings) {
  page_ = settings;
}

bool CupsPrintDevice::do_create_dc() {
  if (!dest_ || page_.paper_width <= 0 || page_.paper_length <= 0) return false;
  pdf_.clear();
  pages_ = 0;
  surface_.reset(cairo_pdf_surface_create_for_stream(
      &append_to, &pdf_, page_.paper_width / 10.0 * kPointsPerMm, page_.paper_length / 10.0 * kPointsPerMm));
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return false;
  cr_.reset(cairo_create(surface_.get()));
  return cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
}

int CupsPrintDevice::do_start_doc(const DocInfo& info) {
  if (!cr_) return 0;
  // The queue receives a finished PDF; the "RAW" of the job description has
  // no CUPS counterpart, so it only matters on the Windows spooler.
  title_ = info.doc_name;
  const std::string page_size =
      fmt::format("Custom.{}x{}mm", mm_text(page_.paper_width), mm_text(page_.paper_length));
  const CupsApi& c = cups();
  cups_option_t* options = nullptr;
  int count = c.add_option("PageSize", page_size.c_str(), 0, &options);
  job_id_ = c.create_job(CUPS_HTTP_DEFAULT, dest_->name, title_.c_str(), count, options);
  c.free_options(count, options);
  return job_id_ > 0 ? job_id_ : 0;
}

int CupsPrintDevice::do_start_page() {
  return job_id_ > 0 && cr_ ? 1 : 0;
}

int CupsPrintDevice::do_draw(const DibBitmap& bitmap) {
  if (!cr_) return -1;
  const int width = static_cast<int>(bitmap.width);
  const int height = static_cast<int>(bitmap.height);
  // RGB24 is blue, green, red and an ignored byte on little-endian machines:
  // the device bitmap as it stands, only stored bottom-up.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> image(cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(bitmap.bytes.data()), CAIRO_FORMAT_RGB24, width, height, width * 4));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return -1;
  cairo_t* cr = cr_.get();
  cairo_save(cr);
  // The page lays a receipt out for the paper's width and asks for a paper
  // length at that scale; spread across the paper whatever the queue's
  // resolution, it ends where the page expects (one dot a pixel would print
  // a 300 dpi queue's receipt at two thirds of its size, over paper cut for
  // the whole, and run past the paper on a coarser one).
  const double scale = page_.paper_width / 10.0 * kPointsPerMm / width;
  cairo_scale(cr, scale, -scale);
  cairo_translate(cr, 0, -height);
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? height : -1;
}

bool CupsPrintDevice::do_end_page() {
  if (!cr_) return false;
  cairo_show_page(cr_.get());
  ++pages_;
  return cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
}

bool CupsPrintDevice::do_end_doc() {
  if (job_id_ <= 0) return false;
  const CupsApi& c = cups();
  const int job = std::exchange(job_id_, 0);
  bool sent = false;
  if (cr_ && pages_ > 0) {
    cr_.reset();
    cairo_surface_finish(surface_.get());
    if (cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS &&
        c.start_document(CUPS_HTTP_DEFAULT, dest_->name, job, title_.c_str(), CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE) {
      sent = c.write_request_data(CUPS_HTTP_DEFAULT, pdf_.data(), pdf_.size()) == HTTP_STATUS_CONTINUE;
      sent = c.finish_document(CUPS_HTTP_DEFAULT, dest_->name) == IPP_STATUS_OK && sent;
    }
  }
  // A job without a page, or one whose data did not arrive, must not stay
  // held in the queue.
  if (!sent) c.cancel_job2(CUPS_HTTP_DEFAULT, dest_->name, job, 0);
  return sent;
}

void CupsPrintDevice::do_delete_dc() {
  cr_.reset();
  surface_.reset();
  pdf_.clear();
  pdf_.shrink_to_fit();
}

void CupsPrintDevice::do_close_printer() {
  info_.reset();
  dest_.reset();
}

std::shared_ptr<PrintDevice> make_platform_print_device() {
  return std::make_shared<CupsPrintDevice>();
}

}  // namespace tolvane
