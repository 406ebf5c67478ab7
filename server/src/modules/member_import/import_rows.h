#pragma once
// The rules of one sheet row of the member import, apart from the duplicate
// check that needs the database at write time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modules/member/member_store.h"
#include "modules/member_import/xlsx.h"

namespace tolvane::member_import {

// The fixed header of the template, in column order.
inline const std::vector<std::string> kTemplateColumns = {
    "姓名", "手机号", "性别", "会员卡号/车牌号", "等级", "生日", "余额", "次卡项目及次数", "备注"};

struct CardItem {
  std::int64_t product_id = 0;
  std::int64_t times = 0;
};

struct ImportRow {
  int row = 0;
  member::MemberFields fields;
  std::int64_t balance_fen = 0;
  std::vector<CardItem> cards;
  std::string problems;  // empty when the row may be imported
};

struct Lookups {
  std::map<std::string, std::int64_t> grades;    // name → id, the brand's
  std::map<std::string, std::int64_t> products;  // name → id, the store's
};

bool header_matches(const SheetRow& row);
ImportRow check_row(const SheetRow& row, const Lookups& lookups);

}  // namespace tolvane::member_import
