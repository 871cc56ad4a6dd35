#include "PhotoGridFeature/WorkingSetItems.h"

#include <string>
#include <tuple>

#include "Database/Connection.h"

namespace pelora {

const WorkingSetItems::Value WorkingSetItems::Value::empty{};

WorkingSetItems::Value WorkingSetItems::fetch(Connection& connection) const {
  Value value;
  value.context = WorkingSetContext::fetch(connection).value_or(WorkingSetContext::defaultValue);
  const auto rows = connection.fetchAll<std::tuple<std::int64_t, std::optional<std::string>>>(
      "SELECT projectItemId, groupKey FROM \"itemSet\" ORDER BY position ASC");
  value.allIds.reserve(rows.size());
  for (const auto& [id, text] : rows) {
    const auto key = WorkingSetContext::GroupKey::parse(text, value.context.grouping);
    if (value.groupedIds.empty() || value.groupedIds.back().key != key) value.groupedIds.push_back(Group{key, {}});
    value.groupedIds.back().ids.push_back(id);
    value.allIds.push_back(id);
  }
  return value;
}

}  // namespace pelora
