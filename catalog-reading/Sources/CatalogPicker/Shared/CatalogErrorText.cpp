/*
 * Turns a caught exception into the short phrase a user may read. The type of the rethrown
 * exception picks the text, and an error outside the handled types gives none. The sentence
 * builder rests on that choice: an error without a reason is neither logged nor worded here.
 */
#include "CatalogPicker/Shared/CatalogErrorText.h"

#include <filesystem>

#include "Database/DatabaseError.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/ReasonSentence.h"
#include "Logging/Logger.h"

namespace pelora {

std::optional<std::string> catalogErrorReason(const std::exception_ptr& error, CatalogErrorKinds kinds) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseError& database) {
    return database.message();
  } catch (const RowDecodingError& row) {
    return row.columnName() + ": " + RowDecodingError::reason;
  } catch (const ColumnDecodingError& column) {
    return column.description();
  } catch (const std::filesystem::filesystem_error& file) {
    // Only the error code's text is taken, because `what()` can also carry the paths. With
    // `database` the handler returns nothing and control reaches the final nullopt.
    if (kinds == CatalogErrorKinds::databaseAndFile) return file.code().message();
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<std::string> catalogErrorSentence(const std::exception_ptr& error, std::string_view lead,
                                                std::string_view what, CatalogErrorKinds kinds) {
  auto reason = catalogErrorReason(error, kinds);
  if (!reason) return std::nullopt;
  static const Logger logger("CatalogPicker");
  logger.error("%.*s failed: %s", static_cast<int>(what.size()), what.data(), describeError(error).c_str());
  return sentenceWithReason(lead, *reason);
}

}  // namespace pelora
