#include "PhotoGridFeature/WorkingSetItems.h"

#include <string>
#include <string_view>

#include "Database/Connection.h"
#include "Database/Statement.h"

namespace pelora {

const WorkingSetItems::Value WorkingSetItems::Value::empty{};

WorkingSetItems::Value WorkingSetItems::fetch(Connection& connection) const {
  Value value;
  value.context = WorkingSetContext::fetch(connection).value_or(WorkingSetContext::defaultValue);
  // Stepped in place, one cached statement, nothing allocated per row: a
  // working set can hold 100,000 photos and this runs after every change to
  // it. Consecutive rows mostly share their key's text, so a key is parsed
  // only when the text changes.
  auto statement = connection.cachedStatement("SELECT projectItemId, groupKey FROM \"itemSet\" ORDER BY position ASC");
  std::optional<std::string> lastText;
  std::optional<WorkingSetContext::GroupKey> lastKey;
  bool started = false;
  while (statement->step()) {
    const std::int64_t id = statement->columnInteger(0);
    const bool isNull = statement->columnStorageClass(1) == StorageClass::null;
    const std::string_view text = isNull ? std::string_view() : statement->columnText(1);
    if (!started || isNull != !lastText.has_value() || (lastText && *lastText != text)) {
      if (isNull) {
        lastText.reset();
      } else {
        lastText.emplace(text);
      }
      lastKey = WorkingSetContext::GroupKey::parse(lastText, value.context.grouping);
      started = true;
    }
    if (value.groupedIds.empty() || value.groupedIds.back().key != lastKey) value.groupedIds.push_back(Group{lastKey, {}});
    value.groupedIds.back().ids.push_back(id);
    value.allIds.push_back(id);
  }
  return value;
}

}  // namespace pelora
