/*
 * Makes the component decoding functions callable from SQL on the given connection, binding each
 * name to its callback with a fixed argument count and one shared set of options.
 */
#include "ProjectModel/Editing/ComponentColumns.h"

#include "Database/Connection.h"

namespace pelora {

DatabaseValue decodeBalanceComponentFunction(const FunctionArguments& arguments);
DatabaseValue decodeCropSettingsFunction(const FunctionArguments& arguments);
DatabaseValue decodeFormationComponentFunction(const FunctionArguments& arguments);
DatabaseValue decodeReferencedLookFunction(const FunctionArguments& arguments);
DatabaseValue decodeGeometryComponentFunction(const FunctionArguments& arguments);
DatabaseValue decodeInputComponentFunction(const FunctionArguments& arguments);
DatabaseValue decodeIntermediateComponentFunction(const FunctionArguments& arguments);

void registerComponentDecodingFunctions(Connection& connection) {
  SQLFunctionOptions options;
  // Lets SQLite reuse a result for equal arguments, so a callback's result must depend on its
  // arguments alone.
  options.deterministic = true;
  options.innocuous = true;
  // The count equals the eleven columns of BalanceComponentFields.
  connection.createFunction("decodeBalanceComponent", 11, options, &decodeBalanceComponentFunction);
  connection.createFunction("decodeCropSettings", 11, options, &decodeCropSettingsFunction);
  // One argument more than the two columns of FormationComponentFields, whose group leaves out the
  // look reference.
  connection.createFunction("decodeFormationComponent", 3, options, &decodeFormationComponentFunction);
  connection.createFunction("decodeReferencedLook", 4, options, &decodeReferencedLookFunction);
  connection.createFunction("decodeGeometryComponent", 11, options, &decodeGeometryComponentFunction);
  connection.createFunction("decodeInputComponent", 4, options, &decodeInputComponentFunction);
  connection.createFunction("decodeIntermediateComponent", 2, options, &decodeIntermediateComponentFunction);
}

}  // namespace pelora
