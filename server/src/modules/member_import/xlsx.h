#pragma once
// Reading the first sheet of an .xlsx workbook and writing a one-sheet
// workbook: shared strings, inline strings and numbers, no styles.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::member_import {

struct Cell {
  std::string text;
  bool numeric = false;  // a number cell; its text is the number, e.g. "13800000000"
};

struct SheetRow {
  int number = 0;           // 1-based row number as the spreadsheet shows it
  std::vector<Cell> cells;  // by column, A first; missing cells are empty
};

inline constexpr const char* kNotXlsx = "文件不是有效的 .xlsx 表格，请下载固定模板填写";
inline constexpr const char* kSheetTooLarge = "表格内容过多，请分批导入";

// Rows that hold at least one non-blank cell. More than `max_rows` rows fail
// with "too many rows" left to the caller: the answer then holds max_rows + 1.
std::expected<std::vector<SheetRow>, std::string> read_first_sheet(std::string_view bytes,
                                                                   std::size_t max_rows);

// A workbook with one sheet named `sheet_name`; strings go to the shared
// strings part or inline.
std::expected<std::string, std::string> write_xlsx(const std::vector<std::vector<Cell>>& rows,
                                                   const std::string& sheet_name, bool shared_strings = true);

}  // namespace tolvane::member_import
