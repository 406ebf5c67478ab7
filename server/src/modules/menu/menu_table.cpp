/*
 * Builds the navigation menu a user sees from one fixed table of groups and pages. menu_for walks
 * the table in order, drops each page the viewer lacks the permission for or that is brand-only
 * for a non-admin, and emits a group only when at least one of its pages remains. Order numbers
 * come from positions in the full table, so they stay the same whichever entries are hidden.
 * meta_of builds the route metadata of each group and page.
 */
#include "modules/menu/menu_table.h"

#include "modules/account/users.h"

namespace tolvane::menu {

namespace {

// An empty permission is left out of the meta; whether it passes the filter is decided by
// account::holds.
struct Page {
  const char* name;
  const char* title;
  const char* path;
  const char* permission = "";
  bool brand_only = false;
};

// pages keep their table order, which becomes their order numbers.
struct Group {
  const char* name;
  const char* title;
  const char* icon;
  std::vector<Page> pages;
  // The home entry is one page shown as a single item.
  bool single_item = false;
};

const std::vector<Group>& groups() {
  // Built once on first call and shared by every later call. Initialisers are positional: a page
  // is name, title, path and optionally permission; a group is name, title, icon, pages and
  // optionally single_item.
  static const std::vector<Group> kGroups = {
      {"首页", "首页", "icon-home", {{"Dashboard", "首页", "/dashboard"}}, true},
      {"TradeLayout",
       "收银台",
       "icon-desktop",
       {{"QuickOrder", "快速开单", "/trade/quick-order"},
        {"QuickAmount", "快速收款", "/trade/quick-amount"},
        {"ApplyCard", "售卡", "/trade/apply-card"},
        {"UseCard", "用卡", "/trade/use-card"}}},
      {"AppointmentLayout", "预约", "icon-calendar", {{"Appointment", "预约管理", "/appointment"}}},
      {"MemberLayout", "会员", "icon-user", {{"Member", "会员列表", "/member", "member:list"}}},
      {"MemberCardLayout", "卡项", "icon-idcard", {{"MemberCard", "卡项管理", "/member-card"}}},
      {"OrderLayout", "订单", "icon-file", {{"Order", "订单列表", "/order"}}},
      {"ProductLayout", "商品", "icon-apps", {{"Product", "商品管理", "/product"}}},
      {"Stock",
       "库存",
       "icon-storage",
       {{"StockQuery", "库存查询", "/stock/query", "stock:query"},
        {"StockInbound", "入库", "/stock/inbound", "stock:in"},
        {"StockOutbound", "出库", "/stock/outbound", "stock:out"},
        {"StockDetail", "出入库明细", "/stock/detail"}}},
      {"StaffLayout", "员工", "icon-user-group", {{"Staff", "员工管理", "/staff"}}},
      {"MarketingLayout",
       "营销",
       "icon-gift",
       {{"Coupon", "优惠券", "/marketing/coupon", "marketing:coupon"},
        {"ArrivalGift", "到店有礼", "/marketing/arrival-gift", "marketing:arrival"},
        {"BirthdayNotice", "生日提醒", "/marketing/birthday", "marketing:birthday"},
        {"BirthdayGift", "生日有礼", "/marketing/birthday-gift", "marketing:birthday"},
        {"InviteGift", "邀请有礼", "/marketing/invite-gift", "marketing:invite"},
        {"IntegralSetting", "积分规则", "/marketing/integral", "marketing:integral"},
        {"GroupBuy", "拼团", "/marketing/group", "marketing:group"}}},
      {"WeMallLayout",
       "微商城",
       "icon-mobile",
       {{"WeMallSetting", "商城设置", "/wemall/setting", "wemall:setting"},
        {"WeMallBanner", "轮播图", "/wemall/banner"},
        {"WeMallBulletin", "商城公告", "/wemall/bulletin", "wemall:bulletin"},
        {"WeMallSeckill", "限时秒杀", "/wemall/seckill"},
        {"WeMallOrder", "商城订单", "/wemall/order", "wemall:order"},
        {"WeMallCard", "卡项核销", "/wemall/card", "wemall:card"}}},
      {"StatLayout",
       "统计",
       "icon-bar-chart",
       {{"MemberStats", "会员统计", "/stat/member-stats"},
        {"IncomeStats", "营收统计", "/stat/income-stats"},
        {"CommissionStats", "提成统计", "/stat/commission-stats"},
        {"ProfitStats", "利润统计", "/stat/profit-stats", "stats:profit"},
        {"CardStats", "售卡统计", "/stat/card-stats"},
        {"UseCardStats", "用卡统计", "/stat/use-card-stats"},
        {"IntegralStats", "积分统计", "/stat/integral-stats"},
        {"IntegralRank", "积分排行", "/stat/integral-rank"},
        {"BalanceStats", "余额统计", "/stat/balance-stats", "stats:member"},
        {"MyPerformance", "我的业绩", "/stat/my-performance", "stats:my-performance"}}},
      {"Sms",
       "短信",
       "icon-message",
       {{"SmsSend", "短信群发", "/sms/send"},
        {"SmsRecord", "发送记录", "/sms/record"},
        {"SmsDetailRecord", "短信明细", "/sms/detail"}}},
      {"NotificationLayout", "消息", "icon-notification", {{"Notification", "消息通知", "/notification"}}},
      {"SettingLayout", "设置", "icon-settings", {{"Setting", "门店设置", "/setting", "setting:index"}}},
  };
  return kGroups;
}

// Groups pass an icon and no page, pages pass a page and no icon; roles is the fixed list ["*"].
nlohmann::json meta_of(int order, const char* icon, const Page* page) {
  nlohmann::json meta{{"order", order}, {"requiresAuth", true}, {"hideInMenu", false}, {"roles", {"*"}}};
  if (icon) meta["icon"] = icon;
  // *page->permission is true for a non-empty string.
  if (page && *page->permission) meta["permission"] = page->permission;
  if (page && page->brand_only) meta["brandOnly"] = true;
  return meta;
}

}  // namespace

nlohmann::json menu_for(const MenuViewer& viewer) {
  nlohmann::json menu = nlohmann::json::array();
  int order = 0;
  for (const Group& group : groups()) {
    // order is counted before filtering, so a hidden group still uses its number: with the second
    // group hidden, the third keeps order 3.
    ++order;
    nlohmann::json children = nlohmann::json::array();
    int page_order = 0;
    for (const Page& page : group.pages) {
      // page_order likewise counts hidden pages, so a page's number is its table position in the
      // group.
      ++page_order;
      if (!account::holds(viewer.permissions, page.permission)) continue;
      if (page.brand_only && !viewer.is_brand_admin) continue;
      children.push_back({{"name", page.name},
                          {"title", page.title},
                          {"path", page.path},
                          {"meta", meta_of(page_order, nullptr, &page)}});
    }
    // A group with no visible page is left out entirely.
    if (children.empty()) continue;
    nlohmann::json item{
        {"name", group.name}, {"title", group.title}, {"meta", meta_of(order, group.icon, nullptr)}};
    // The group itself takes its first page's path and hides its child, so the home group shows as
    // one entry.
    if (group.single_item) {
      item["path"] = group.pages.front().path;
      item["meta"]["hideChildrenInMenu"] = true;
    }
    item["children"] = std::move(children);
    menu.push_back(std::move(item));
  }
  return menu;
}

}  // namespace tolvane::menu
