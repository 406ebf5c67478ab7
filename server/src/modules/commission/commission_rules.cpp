/*
 * Converts commission rules between the rules screen's JSON, the Rule struct the math uses, and
 * commission_rules rows. read_rules validates one form into StoredRules, checking each position
 * against the store's live jobs. replace_rules deletes the item's rows and inserts the new set,
 * and save runs it inside one transaction. rules_of_item reads the rows back keyed by job, and
 * rule_json renders one rule for the screen. Rates and money amounts are kept as integers in
 * hundredths.
 */
#include "modules/commission/commission_rules.h"

#include <fmt/format.h>

#include "core/amount_bounds.h"
#include "core/clock.h"
#include "core/money.h"
#include "http/money_field.h"

namespace tolvane::commission {

namespace {

// Rates travel like money (a number or text, two decimals), in percent.
std::expected<std::int64_t, http::ApiError> read_rate(const nlohmann::json& config, std::string_view field,
                                                      std::string_view label) {
  // read_money gives hundredths, so 15.5 % becomes 1550. A missing value reads as 0, and anything
  // above kWholeRate (100 %) is refused.
  auto value = http::read_money(config, field, label);
  if (!value) return std::unexpected(value.error());
  std::int64_t rate = value->value_or(0);
  if (rate > kWholeRate) return http::bad_request(fmt::format("{}不能超过100%", label));
  return rate;
}

std::expected<std::int64_t, http::ApiError> read_kind_of_rule(const nlohmann::json& config,
                                                              std::string_view field, bool optional) {
  // A missing or null field means percentage for the rule type, and 0 (no reward) for the optional
  // reward type.
  auto it = config.find(field);
  if (it == config.end() || it->is_null()) {
    if (optional) return 0;
    return kPercentage;
  }
  // Only the integers 1 or 2 pass; a JSON string such as "1", or a float such as 1.0, is refused.
  if (!it->is_number_integer() ||
      (it->get<std::int64_t>() != kFixed && it->get<std::int64_t>() != kPercentage))
    return http::bad_request(fmt::format("参数 {} 格式错误，应为 1 或 2", field));
  return it->get<std::int64_t>();
}

}  // namespace

std::expected<std::int64_t, http::ApiError> read_amount(const nlohmann::json& config, std::string_view field,
                                                        std::string_view label) {
  auto value = http::read_money(config, field, label);
  if (!value) return std::unexpected(value.error());
  // Values above core::kMaxOrderFen are refused with the order-too-large message; a missing value
  // reads as 0.
  if (value->value_or(0) > core::kMaxOrderFen) return http::bad_request(core::kOrderTooLarge);
  return value->value_or(0);
}

std::expected<std::map<std::int64_t, StoredRule>, std::string> rules_of_item(db::Database& db,
                                                                             std::int64_t store_id,
                                                                             std::int64_t kind,
                                                                             std::int64_t item_id) {
  auto rows = db.query(
      "SELECT id, job_id, type, rate, fixed_amount, deduct_cost, appoint_type, appoint_value, share_out "
      "FROM commission_rules WHERE store_id = ? AND configurable_type = ? AND configurable_id = ?",
      {store_id, kind, item_id});
  if (!rows) return std::unexpected(rows.error());
  std::map<std::int64_t, StoredRule> rules;
  // Rules are keyed by job_id; if two rows share a job, the row read later replaces the earlier
  // one.
  for (const db::Row& r : *rows) {
    StoredRule stored;
    stored.id = r.integer("id");
    stored.job_id = r.integer("job_id");
    stored.rule.type = r.integer("type");
    stored.rule.rate = r.integer("rate");
    stored.rule.fixed_amount = r.integer("fixed_amount");
    // deduct_cost is stored as an integer, and only 1 counts as true.
    stored.rule.deduct_cost = r.integer("deduct_cost") == 1;
    if (!r.is_null("appoint_type")) stored.rule.appoint_type = r.integer("appoint_type");
    stored.rule.appoint_value = r.integer("appoint_value");
    // A share_out text that fails to parse becomes JSON null instead of failing the whole read.
    stored.share_out = nlohmann::json::parse(r.text("share_out"), nullptr, false);
    if (stored.share_out.is_discarded()) stored.share_out = nullptr;
    rules[stored.job_id] = std::move(stored);
  }
  return rules;
}

std::expected<std::vector<StoredRule>, http::ApiError> read_rules(db::Database& db, std::int64_t store_id,
                                                                  std::int64_t kind,
                                                                  const nlohmann::json& configs) {
  if (!configs.is_array()) return http::bad_request("参数 configs 格式错误，应为数组");
  std::vector<StoredRule> rules;
  for (const auto& config : configs) {
    if (!config.is_object()) return http::bad_request("参数 configs 格式错误，应为数组");
    StoredRule stored;
    auto job = config.find("job_id");
    // job_id must be a JSON integer naming a live job of this store; checking it costs one query
    // per config.
    if (job == config.end() || !job->is_number_integer()) return http::bad_request("请选择岗位");
    stored.job_id = job->get<std::int64_t>();
    auto found = db.query_one("SELECT id FROM jobs WHERE id = ? AND store_id = ? AND deleted_at IS NULL",
                              {stored.job_id, store_id});
    if (!found) return http::internal_error(found.error());
    if (!*found) return http::bad_request("岗位不存在");
    // Each config is compared with every config accepted so far, and the first repeated job
    // refuses the whole form.
    for (const StoredRule& earlier : rules)
      if (earlier.job_id == stored.job_id) return http::bad_request("同一岗位只能有一条提成规则");

    // Both types are read before either error is returned; when both fail, the rule type's error
    // is the one reported.
    auto type = read_kind_of_rule(config, "type", false);
    auto appoint_type = read_kind_of_rule(config, "appoint_type", true);
    if (!type) return std::unexpected(type.error());
    if (!appoint_type) return std::unexpected(appoint_type.error());
    // A quick-amount sale has no units: only a share of the amount makes sense.
    if (kind == kQuickAmount && (*type == kFixed || *appoint_type == kFixed))
      return http::bad_request("快速消费只能按比例计算");
    stored.rule.type = *type;
    // A 0 from read_kind_of_rule means no reward, so appoint_type stays empty.
    if (*appoint_type != 0) stored.rule.appoint_type = *appoint_type;
    auto rate = read_rate(config, "rate", "提成比例");
    if (!rate) return std::unexpected(rate.error());
    auto fixed = read_amount(config, "fixed_amount", "提成金额");
    if (!fixed) return std::unexpected(fixed.error());
    stored.rule.rate = *rate;
    stored.rule.fixed_amount = *fixed;
    // With a percentage reward, appoint_value is a rate capped at 100 %; with a fixed reward or no
    // reward, it is read as a money amount.
    auto appoint = stored.rule.appoint_type == kPercentage
                       ? read_rate(config, "appoint_value", "指定奖励比例")
                       : read_amount(config, "appoint_value", "指定奖励金额");
    if (!appoint) return std::unexpected(appoint.error());
    stored.rule.appoint_value = *appoint;
    auto deduct = config.find("deduct_cost");
    // deduct_cost accepts true or the integer 1; anything else, including an absent field, is
    // false.
    stored.rule.deduct_cost =
        deduct != config.end() &&
        (deduct->is_boolean() ? deduct->get<bool>()
                              : deduct->is_number_integer() && deduct->get<std::int64_t>() == 1);
    stored.share_out = config.value("share_out", nlohmann::json());
    // The 2000 limit applies to the length of share_out's serialized JSON text.
    if (stored.share_out.dump().size() > 2000) return http::bad_request("参数 share_out 过长");
    rules.push_back(std::move(stored));
  }
  return rules;
}

std::expected<void, std::string> replace_rules(db::Database& tx, std::int64_t store_id, std::int64_t kind,
                                               std::int64_t item_id, const std::vector<StoredRule>& rules) {
  // Deleting first makes the stored set exactly the given rules, so an empty list clears the item.
  auto cleared = tx.query(
      "DELETE FROM commission_rules WHERE store_id = ? AND configurable_type = ? AND configurable_id = ?",
      {store_id, kind, item_id});
  if (!cleared) return std::unexpected(cleared.error());
  // Every row of one save shares the same updated_at.
  std::int64_t now = core::now_ms();
  for (const StoredRule& s : rules) {
    const Rule& r = s.rule;
    db::Value appoint_type = r.appoint_type ? db::Value(*r.appoint_type) : db::Value(std::monostate{});
    auto added = tx.query(
        "INSERT INTO commission_rules (store_id, job_id, configurable_type, configurable_id, type, rate, "
        "fixed_amount, deduct_cost, appoint_type, appoint_value, share_out, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {store_id, s.job_id, kind, item_id, r.type, r.rate, r.fixed_amount,
         std::int64_t{r.deduct_cost ? 1 : 0}, appoint_type, r.appoint_value, s.share_out.dump(), now});
    if (!added) return std::unexpected(added.error());
  }
  return {};
}

std::expected<bool, std::string> reward_enabled(db::Database& db, std::int64_t store_id) {
  auto row = db.query_one("SELECT appoint_enabled FROM commission_settings WHERE store_id = ?", {store_id});
  if (!row) return std::unexpected(row.error());
  // A store with no settings row has the designated reward off.
  return *row && (*row)->integer("appoint_enabled") == 1;
}

nlohmann::json rule_json(const StoredRule& stored, std::int64_t kind, std::int64_t item_id,
                         const std::string& job_name) {
  const Rule& r = stored.rule;
  // Rates and amounts travel as numbers, like the screen sends them.
  auto number = [](std::int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; };
  // The job name comes from the caller because the rule row stores only job_id; for example, a
  // stored rate of 1550 is sent as 15.5.
  return {{"id", stored.id},
          {"job_id", stored.job_id},
          {"job", {{"id", stored.job_id}, {"name", job_name}}},
          {"configurable_type", kind},
          {"configurable_id", item_id},
          {"type", r.type},
          {"rate", number(r.rate)},
          {"fixed_amount", number(r.fixed_amount)},
          {"deduct_cost", r.deduct_cost},
          {"appoint_type", r.appoint_type ? nlohmann::json(*r.appoint_type) : nlohmann::json()},
          {"appoint_value", number(r.appoint_value)},
          {"share_out", stored.share_out}};
}

}  // namespace tolvane::commission
