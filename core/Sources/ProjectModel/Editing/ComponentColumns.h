// How edit components map onto their column groups and back, the
// assignments that write the groups inside a caller's UPDATE of
// `projectEdits`, and the SQL functions that turn the groups back into each
// component's JSON text inside queries.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "BalanceModel/BalanceConfigs.h"
#include "BalanceModel/BalanceContext.h"
#include "BalanceModel/BalanceValues.h"
#include "DatabaseTables/SQLFragment.h"
#include "EditingComponents/EditComponents.h"
#include "ProjectModel/Editing/ComponentFields.h"

namespace pelora {

class Connection;

// Balance. An absent component is every optional column NULL with the
// switch on; a context alone fills its three columns.
BalanceComponentFields balanceComponentFields(const std::optional<BalanceComponent>& component);
BalanceComponentFields balanceComponentFields(const BalanceContext& context);
// Neither context nor values unless the kind and both defaults are stored;
// then absent values take their defaults and every value is clamped.
BalanceComponent balanceComponent(const std::optional<BalanceComponentFields>& fields);

// Assignments for UPDATE projectEdits SET ... (reached as
// ProjectEdit::Updates). Only `stepBalance` stamps the edit; callers of the
// others stamp it themselves.
struct ProjectEditUpdates {
  // balanceContextType, defaultTemperature, defaultTint.
  static SQLAssignments setBalanceContext(const std::optional<BalanceContext>& context);
  // balanceEnabled (1 when absent), then the seven values.
  static SQLAssignments setBalanceValues(const std::optional<BalanceValues>& values);
  static SQLAssignments setBalanceComponent(const std::optional<BalanceComponent>& component);
  // editVersion = a fresh stamp (one per statement), and the adjustment's
  // column stepped from each row's own value, clamped to its range. Kinds
  // that depend on the balance context get one branch per kind and no ELSE,
  // so a row without a known kind gets NULL.
  static SQLAssignments stepBalance(BalanceID id, const BalanceConfigs& configs, BalanceDirection direction,
                                    BalanceModifier modifier);
};

// The error of a decoding function called with arguments it cannot read.
class InvalidInvocation : public std::exception {
 public:
  explicit InvalidInvocation(const std::string& function) : message_("Invalid invocation of " + function) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Registers the component decoding functions (deterministic, innocuous,
// UTF-8), each for exactly its number of arguments. A value that does not
// read fails the calling statement with the reading error's text.
void registerComponentDecodingFunctions(Connection& connection);

}  // namespace pelora
