/*
 * Builds a minimal one-sheet .xlsx in memory. The sheet XML is assembled row by row; then the
 * content types, the package and workbook relationships and the workbook part are added, and
 * everything is packed with build_zip. Text cells go either to a deduplicated shared string table
 * or inline, numbers are written as values, and no styles are produced.
 */
#include <map>

#include <fmt/format.h>

#include "core/text_escape.h"
#include "modules/member_import/xlsx.h"
#include "modules/member_import/zip_archive.h"

namespace tolvane::member_import {

namespace {

// Spreadsheet column letters, in base 26 without a zero digit: 0 → A, 25 → Z, 26 → AA.
std::string column_name(std::size_t index) {
  std::string name;
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace

std::expected<std::string, std::string> write_xlsx(const std::vector<std::vector<Cell>>& rows,
                                                   const std::string& sheet_name, bool shared_strings) {
  std::vector<std::string> strings;
  std::map<std::string, std::size_t> string_index;
  std::string sheet = fmt::format("{}<worksheet xmlns=\"{}\"><sheetData>", kXmlHead, kMain);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows are numbered from 1 in the order given.
    sheet += fmt::format("<row r=\"{}\">", r + 1);
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const Cell& cell = rows[r][c];
      // Example: row index 0 and column index 27 give the reference AB1.
      std::string ref = column_name(c) + std::to_string(r + 1);
      if (cell.numeric) {
        // The number text is escaped but not checked; it is written exactly as given.
        sheet += fmt::format("<c r=\"{}\"><v>{}</v></c>", ref, core::escape_markup(cell.text));
      } else if (shared_strings) {
        // For repeated text emplace keeps the first index, so cells "x", "y", "x" refer to entries
        // 0, 1, 0 and the table holds two strings.
        auto [it, added] = string_index.emplace(cell.text, strings.size());
        if (added) strings.push_back(cell.text);
        sheet += fmt::format("<c r=\"{}\" t=\"s\"><v>{}</v></c>", ref, it->second);
      } else {
        // xml:space keeps leading and trailing spaces.
        sheet += fmt::format("<c r=\"{}\" t=\"inlineStr\"><is><t xml:space=\"preserve\">{}</t></is></c>", ref,
                             core::escape_markup(cell.text));
      }
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";

  // The sharedStrings override and relationship are written only when that part is produced, so
  // the package never names a part it lacks.
  std::string content_types = fmt::format(
      "{}<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>{}"
      "</Types>",
      kXmlHead,
      shared_strings
          ? "<Override PartName=\"/xl/sharedStrings.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
          : "");
  std::string root_rels = fmt::format(
      "{}<Relationships xmlns=\"{}\"><Relationship Id=\"rId1\" "
      "Type=\"{}/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
      kXmlHead, kPkgRel, kRel);
  // The sheet's r:id rId1 must match rId1 in the workbook relationships, which targets
  // worksheets/sheet1.xml.
  std::string workbook = fmt::format(
      "{}<workbook xmlns=\"{}\" xmlns:r=\"{}\"><sheets><sheet name=\"{}\" sheetId=\"1\" "
      "r:id=\"rId1\"/></sheets>"
      "</workbook>",
      kXmlHead, kMain, kRel, core::escape_markup(sheet_name));
  std::string workbook_rels = fmt::format(
      "{}<Relationships xmlns=\"{}\"><Relationship Id=\"rId1\" Type=\"{}/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/>{}</Relationships>",
      kXmlHead, kPkgRel, kRel,
      shared_strings
          ? fmt::format("<Relationship Id=\"rId2\" Type=\"{}/sharedStrings\" Target=\"sharedStrings.xml\"/>",
                        kRel)
          : "");
  std::vector<std::pair<std::string, std::string>> entries = {{"[Content_Types].xml", content_types},
                                                              {"_rels/.rels", root_rels},
                                                              {"xl/workbook.xml", workbook},
                                                              {"xl/_rels/workbook.xml.rels", workbook_rels},
                                                              {"xl/worksheets/sheet1.xml", sheet}};
  if (shared_strings) {
    // count and uniqueCount are both the number of distinct strings.
    std::string shared = fmt::format("{}<sst xmlns=\"{}\" count=\"{}\" uniqueCount=\"{}\">", kXmlHead, kMain,
                                     strings.size(), strings.size());
    for (const std::string& s : strings)
      shared += fmt::format("<si><t xml:space=\"preserve\">{}</t></si>", core::escape_markup(s));
    shared += "</sst>";
    entries.emplace_back("xl/sharedStrings.xml", std::move(shared));
  }
  // Entries are handed to build_zip in this order, with [Content_Types].xml first.
  return build_zip(entries);
}

}  // namespace tolvane::member_import
