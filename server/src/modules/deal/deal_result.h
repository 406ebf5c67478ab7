#pragma once
// The priced deal as the counter reads it; every amount a yuan text.
#include <nlohmann/json.hpp>

#include "modules/deal/deal_data.h"
#include "modules/deal/deal_request.h"
#include "modules/deal/pricing.h"

namespace tolvane::deal {

nlohmann::json deal_result_json(const DealRequest& request, const LoadedDeal& deal,
                                const DealFigures& figures);

}  // namespace tolvane::deal
