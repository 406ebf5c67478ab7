/*
 * Reads the data rows of one worksheet out of an .xlsx upload. It opens the zip, picks the
 * worksheet part, loads the shared string table, then walks the sheet XML with XmlScanner, keeping
 * cell text by column. Shared string cells take their table entry, and number cells are
 * reformatted to fifteen significant digits and flagged numeric. Blank rows are dropped, and
 * limits on part size, columns, total text and row count stop a small file from growing into a
 * large import.
 */
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "core/mobile.h"
#include "modules/member_import/xlsx.h"
#include "modules/member_import/xml_scan.h"
#include "modules/member_import/zip_archive.h"

namespace tolvane::member_import {

namespace {

// Sheet parts are plain XML; anything past this is not a 5000-row sheet.
constexpr std::size_t kPartLimit = std::size_t{64} * 1024 * 1024;
// A shared string is stored once but copied into every cell that names it,
// and a cell far to the right would widen its row to that column: bound
// both, so a small file cannot grow into a large import.
constexpr std::size_t kMaxColumns = 64;
constexpr std::size_t kMaxSheetText = std::size_t{16} * 1024 * 1024;

// Builds the table in <si> order so that a cell's index picks the right entry. Rich text split
// over several <t> runs is joined, and text inside <rPh> is left out.
std::expected<std::vector<std::string>, std::string> shared_strings(std::string_view xml) {
  std::vector<std::string> strings;
  XmlScanner scanner(xml);
  XmlEvent event;
  bool in_si = false, in_t = false;
  int phonetic_depth = 0;
  while (scanner.next(event)) {
    using K = XmlEvent::Kind;
    if (event.kind == K::kOpen && event.name == "si") {
      in_si = true;
      strings.emplace_back();
    } else if (event.kind == K::kClose && event.name == "si") {
      in_si = false;
    } else if (event.name == "rPh") {
      // Pronunciation hints are not part of the text.
      phonetic_depth += event.kind == K::kOpen ? 1 : -1;
    } else if (event.name == "t" && event.kind != K::kText) {
      // The scanner reports a self-closing tag as an open followed by a close, so an empty <t/>
      // never leaves in_t set.
      in_t = event.kind == K::kOpen;
    } else if (event.kind == K::kText && in_si && in_t && phonetic_depth == 0) {
      strings.back() += event.text;
    }
  }
  if (scanner.failed()) return std::unexpected(std::string(kNotXlsx));
  return strings;
}

// "B12" → 1 (zero-based column); -1 when there are no letters.
int column_of(std::string_view reference) {
  int column = 0;
  std::size_t i = 0;
  for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
    column = column * 26 + (reference[i] - 'A' + 1);
  // Reads letters as base 26 with A as 1, so "AA" gives 27, which is column 26. Lowercase or
  // missing letters, or a column past 16384, give -1, and the caller falls back to the next
  // column.
  return i == 0 || column > 16384 ? -1 : column - 1;
}

// Numbers come as the shortest text that reads back exactly, so 0.1 + 0.2
// may show up as 0.30000000000000004; fifteen significant digits is what a
// person saw in the cell.
std::string number_text(const std::string& raw) {
  const char* begin = raw.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  // Empty or non-numeric text is returned as is. "13800000000" has eleven digits, fewer than
  // fifteen, so it prints without an exponent.
  if (end == begin || *end != '\0') return raw;
  return fmt::format("{:.15g}", value);
}

}  // namespace

std::expected<std::vector<SheetRow>, std::string> read_first_sheet(std::string_view bytes,
                                                                   std::size_t max_rows) {
  auto archive = ZipReader::open(bytes);
  if (!archive) return std::unexpected(std::string(kNotXlsx));
  // Tries the usual first-sheet part first, otherwise the first part directly under xl/worksheets/
  // in archive order. 14 is the length of that prefix, so nested parts are passed over.
  std::string sheet_name = "xl/worksheets/sheet1.xml";
  std::optional<std::string> sheet = archive->read(sheet_name, kPartLimit);
  if (!sheet) {
    for (const std::string& name : archive->names()) {
      if (name.starts_with("xl/worksheets/") && name.ends_with(".xml") &&
          name.find('/', 14) == std::string::npos) {
        sheet = archive->read(name, kPartLimit);
        break;
      }
    }
  }
  if (!sheet) return std::unexpected(std::string(kNotXlsx));
  std::vector<std::string> strings;
  // A workbook without a shared string table is still read; any "s" cell in it then fails below.
  if (std::optional<std::string> part = archive->read("xl/sharedStrings.xml", kPartLimit)) {
    auto read = shared_strings(*part);
    if (!read) return std::unexpected(read.error());
    strings = std::move(*read);
  }

  std::vector<SheetRow> rows;
  std::size_t text_bytes = 0;
  SheetRow row;
  bool in_row = false, in_cell = false, capture = false;
  int next_column = 0;
  int phonetic_depth = 0;
  std::string type, value;
  int column = 0;
  XmlScanner scanner(*sheet);
  XmlEvent event;
  auto finish_row = [&] {
    bool blank = true;
    for (const Cell& cell : row.cells)
      if (!core::trim(cell.text).empty()) blank = false;
    if (!blank) rows.push_back(std::move(row));
    row = SheetRow{};
  };
  while (scanner.next(event)) {
    using K = XmlEvent::Kind;
    if (event.kind == K::kText) {
      if (capture && phonetic_depth == 0) value += event.text;
      continue;
    }
    bool open = event.kind == K::kOpen;
    if (event.name == "row") {
      if (open) {
        // Without an r attribute the row is numbered one after the last kept row, and a failed
        // parse of r leaves that default.
        int number = static_cast<int>(rows.empty() ? 0 : rows.back().number) + 1;
        if (auto r = xml_attribute(event.attrs, "r"))
          std::from_chars(r->data(), r->data() + r->size(), number);
        row = SheetRow{.number = number, .cells = {}};
        in_row = true;
        next_column = 0;
      } else if (in_row) {
        in_row = false;
        finish_row();
        // Stops once max_rows is passed and returns max_rows + 1 rows, so the caller can report
        // too many rows.
        if (rows.size() > max_rows) return rows;
      }
    } else if (event.name == "c" && in_row) {
      if (open) {
        in_cell = true;
        // A cell with no t attribute is a number cell.
        type = xml_attribute(event.attrs, "t").value_or("n");
        auto reference = xml_attribute(event.attrs, "r");
        column = reference ? column_of(*reference) : next_column;
        if (column < 0) column = next_column;
        value.clear();
      } else if (in_cell) {
        in_cell = false;
        next_column = column + 1;
        Cell cell;
        if (type == "s") {
          std::size_t index = 0;
          auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
          // An index that is not wholly digits, or is outside the table, makes the file invalid.
          if (ec != std::errc() || index >= strings.size()) return std::unexpected(std::string(kNotXlsx));
          cell.text = strings[index];
        } else if (type == "n") {
          cell.text = number_text(value);
          cell.numeric = !value.empty();
        } else {
          // Other types, such as inline strings, keep their raw text.
          cell.text = value;
        }
        // Columns past the template's reach are ignored, not stored.
        if (static_cast<std::size_t>(column) >= kMaxColumns) continue;
        text_bytes += cell.text.size();
        if (text_bytes > kMaxSheetText) return std::unexpected(std::string(kSheetTooLarge));
        // Skipped columns become empty cells, so row.cells[i] stays column i.
        if (row.cells.size() <= static_cast<std::size_t>(column))
          row.cells.resize(static_cast<std::size_t>(column) + 1);
        row.cells[static_cast<std::size_t>(column)] = std::move(cell);
      }
    } else if (event.name == "rPh") {
      phonetic_depth += open ? 1 : -1;
    } else if ((event.name == "v" || event.name == "t") && in_cell) {
      // Captures <v> in normal cells and <t> in inline strings; value is cleared each time a cell
      // opens.
      capture = open;
    }
  }
  if (scanner.failed()) return std::unexpected(std::string(kNotXlsx));
  return rows;
}

}  // namespace tolvane::member_import
