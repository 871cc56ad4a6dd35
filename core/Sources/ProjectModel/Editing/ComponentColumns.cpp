#include "ProjectModel/Editing/ComponentColumns.h"

#include "Database/Connection.h"

namespace pelora {

DatabaseValue decodeBalanceComponentFunction(const FunctionArguments& arguments);

void registerComponentDecodingFunctions(Connection& connection) {
  SQLFunctionOptions options;
  options.deterministic = true;
  options.innocuous = true;
  connection.createFunction("decodeBalanceComponent", 11, options, &decodeBalanceComponentFunction);
}

}  // namespace pelora
