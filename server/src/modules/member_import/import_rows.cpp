/*
 * Turns one spreadsheet row of the member template into member fields, an opening balance and card
 * items. It collects every rule the row breaks into one bounded reason string instead of stopping
 * at the first. Cells are read in Column order, trimmed, and resolved against the brand's grades
 * and the store's products from Lookups. An empty problems string is what lets import_members
 * write the row, and header_matches guards the whole sheet by comparing its first row with
 * kTemplateColumns.
 */
#include "modules/member_import/import_rows.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "core/clock.h"
#include "core/mobile.h"
#include "core/money.h"
#include "core/text_check.h"
#include "core/text_rules.h"

namespace tolvane::member_import {

namespace {

// Same order as kTemplateColumns; the values index cells directly.
enum Column { kName, kMobile, kGender, kNumber, kGrade, kBirthday, kBalance, kCards, kRemark };

// A cell past the row's end, which the reader leaves out, reads as empty text.
std::string cell_text(const SheetRow& row, int column) {
  auto index = static_cast<std::size_t>(column);
  return index < row.cells.size() ? std::string(core::trim(row.cells[index].text)) : std::string();
}

bool cell_numeric(const SheetRow& row, int column) {
  auto index = static_cast<std::size_t>(column);
  return index < row.cells.size() && row.cells[index].numeric;
}

// A day typed into a spreadsheet is often stored as its serial number (days
// since 1899-12-30); turned back into "YYYY-MM-DD".
std::string date_of_serial(const std::string& text) {
  char* end = nullptr;
  double serial = std::strtod(text.c_str(), &end);
  // Text that is not wholly a number, or a serial outside this range, comes back unchanged and is
  // then judged by is_date.
  if (*end != '\0' || serial < 61 || serial > 2958465) return text;
  long long days = static_cast<long long>(serial) - 25569;  // to 1970-01-01
  // Howard Hinnant's civil_from_days.
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long doe = days - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Example: serial 45000 gives 19431 days after 1970-01-01, which is 2023-03-15.
  return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

// Splits on the ASCII or the full-width form of a separator.
std::vector<std::string> split(const std::string& text, std::string_view ascii, std::string_view wide) {
  // Example: "a;b;" gives "a", "b" and an empty part, and an empty text gives one empty part;
  // callers trim and skip empty parts.
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, ascii.size(), ascii) == 0) {
      parts.push_back(current);
      current.clear();
      i += ascii.size();
    } else if (text.compare(i, wide.size(), wide) == 0) {
      parts.push_back(current);
      current.clear();
      i += wide.size();
    } else {
      current += text[i++];
    }
  }
  parts.push_back(current);
  return parts;
}

// A row's reasons stay short however many faults it holds, so the answer
// of a 5,000-row sheet stays small.
constexpr std::size_t kMaxProblemBytes = 600;
constexpr std::size_t kMaxQuotedChars = 20;

// Once the reasons reach kMaxProblemBytes, later problems are dropped and a single closing marker
// is appended, only once.
void add_problem(ImportRow& row, const std::string& problem) {
  if (row.problems.size() >= kMaxProblemBytes) {
    if (!row.problems.ends_with("等")) row.problems += "等";
    return;
  }
  if (!row.problems.empty()) row.problems += "；";
  row.problems += problem;
}

// A cell's text as quoted in a reason: at most kMaxQuotedChars characters.
std::string quoted(const std::string& text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counts only lead bytes, so the cut falls on a character boundary: a 25-character name keeps
    // its first 20 characters plus an ellipsis.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == kMaxQuotedChars)
      return text.substr(0, i) + "…";
  }
  return text;
}

// Each item is name:count, and items are split on semicolons; both separators may be ASCII or
// full-width. A bad item adds a problem and is left out while good items are kept, though any
// problem still keeps the row from import.
void check_cards(ImportRow& out, const std::string& text, const Lookups& lookups) {
  for (const std::string& raw : split(text, ";", "；")) {
    std::string item(core::trim(raw));
    if (item.empty()) continue;
    std::vector<std::string> pair = split(item, ":", "：");
    // Rejects "a:b:c" and ":3".
    if (pair.size() != 2 || core::trim(pair[0]).empty()) {
      add_problem(out, fmt::format("次卡项目「{}」格式应为 项目:次数", quoted(item)));
      continue;
    }
    std::string name(core::trim(pair[0]));
    std::string_view count_text = core::trim(pair[1]);
    std::int64_t times = 0;
    auto [end, ec] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), times);
    // The whole count must parse, so "3x", "+3", "0" and "10000" all fail.
    if (ec != std::errc() || end != count_text.data() + count_text.size() || times <= 0 || times > 9999) {
      add_problem(out, fmt::format("次卡项目「{}」的次数应为 1 到 9999 的整数", quoted(name)));
      continue;
    }
    auto product = lookups.products.find(name);
    if (product == lookups.products.end()) {
      add_problem(out, fmt::format("次卡项目「{}」与门店商品名称不一致", quoted(name)));
      continue;
    }
    out.cards.push_back({product->second, times});
  }
}

}  // namespace

bool header_matches(const SheetRow& row) {
  // Walks to the longer of the two lists, so a missing template column fails and extra columns
  // pass only when blank; cells are compared after trimming.
  for (std::size_t i = 0; i < std::max(row.cells.size(), kTemplateColumns.size()); ++i) {
    std::string text = cell_text(row, static_cast<int>(i));
    if (text != (i < kTemplateColumns.size() ? kTemplateColumns[i] : std::string())) return false;
  }
  return true;
}

ImportRow check_row(const SheetRow& row, const Lookups& lookups) {
  ImportRow out;
  out.row = row.number;
  // Bytes that are no UTF-8, or control characters, are neither stored nor
  // quoted back.
  for (std::size_t column = 0; column < std::min(row.cells.size(), kTemplateColumns.size()); ++column) {
    if (!core::is_clean_text(row.cells[column].text))
      add_problem(out, fmt::format("「{}」含有无效字符", kTemplateColumns[column]));
  }
  // Returns early so that no later rule quotes an invalid cell's text back.
  if (!out.problems.empty()) return out;
  member::MemberFields& f = out.fields;
  f.name = cell_text(row, kName);
  if (f.name.empty())
    add_problem(out, "姓名不能为空");
  else if (core::char_count(f.name) > 50)
    add_problem(out, "姓名最多 50 个字");
  f.mobile = cell_text(row, kMobile);
  if (f.mobile.empty())
    add_problem(out, "手机号不能为空");
  else if (!core::is_mobile(f.mobile))
    add_problem(out, "手机号应为 11 位大陆手机号");
  std::string gender = cell_text(row, kGender);
  // An empty gender is allowed and stored as "0".
  static const std::map<std::string, std::string> kGenders = {{"男", "1"}, {"女", "2"}, {"", "0"}};
  if (auto it = kGenders.find(gender); it != kGenders.end())
    f.gender = it->second;
  else
    add_problem(out, "性别只能填写男或女");
  f.number = cell_text(row, kNumber);
  // The card number may be empty; its uniqueness is checked at write time.
  if (core::char_count(f.number) > 30) add_problem(out, "会员卡号/车牌号最多 30 个字");
  if (std::string grade = cell_text(row, kGrade); !grade.empty()) {
    auto it = lookups.grades.find(grade);
    if (it == lookups.grades.end())
      add_problem(out, fmt::format("等级「{}」不存在", quoted(grade)));
    else
      f.grade_id = it->second;
  }
  f.birthday = cell_text(row, kBirthday);
  // Only cells stored as numbers are converted, so a date typed as text is kept and validated as
  // typed.
  if (cell_numeric(row, kBirthday)) f.birthday = date_of_serial(f.birthday);
  if (!f.birthday.empty() && !core::is_date(f.birthday)) add_problem(out, "生日格式应为 YYYY-MM-DD");
  if (std::string balance = cell_text(row, kBalance); !balance.empty()) {
    auto fen = core::parse_yuan(balance);
    if (!fen)
      add_problem(out, "余额应为不小于 0 的数字，最多两位小数");
    else
      out.balance_fen = *fen;
  }
  if (std::string cards = cell_text(row, kCards); !cards.empty()) check_cards(out, cards, lookups);
  f.remark = cell_text(row, kRemark);
  if (core::char_count(f.remark) > 180) add_problem(out, "备注最多 180 个字");
  return out;
}

}  // namespace tolvane::member_import
