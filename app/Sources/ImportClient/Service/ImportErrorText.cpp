/*
 * Sorts import errors into a display text, a disk-full answer or the reason for a system refusal.
 * The three public functions share one pattern: unwrap a failed commit through a common helper,
 * then rethrow the result, because the type behind an exception pointer shows only in a catch
 * clause. Other types fall through to a general answer.
 */
#include "ImportClient/Service/ImportErrorText.h"

#include "Concurrency/SystemRefusal.h"
#include "Database/DatabaseError.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/ReasonSentence.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

constexpr int kSQLiteFull = 13;  // SQLITE_FULL

// The error a failed commit carries, else the error itself.
std::exception_ptr cause(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const PhotoWriterCommitError& commit) {
    // A commit error that carries nothing stands for itself, and a null pointer comes back as
    // null, so callers test the result before rethrowing it.
    if (commit.underlying) return commit.underlying;
  } catch (...) {
  }
  return error;
}

}  // namespace

std::string importErrorText(const std::exception_ptr& error) {
  try {
    if (auto underlying = cause(error)) std::rethrow_exception(underlying);
  } catch (const DatabaseError& database) {
    return sentenceWithReason("The project could not be saved", database.message());
  } catch (...) {
  }
  return describeError(error, "An unknown error occurred.");
}

bool isDiskFullError(const std::exception_ptr& error) {
  const auto underlying = cause(error);
  try {
    if (underlying) std::rethrow_exception(underlying);
  } catch (const DatabaseError& database) {
    // The code alone settles a database error: 13 gives true, 5 gives false, and the room check
    // below is not reached.
    return database.resultCode() == kSQLiteFull;
  } catch (...) {
  }
  return isOutOfSpaceError(underlying);
}

std::optional<std::string> systemRefusalReason(const std::exception_ptr& error) {
  try {
    if (auto underlying = cause(error)) std::rethrow_exception(underlying);
  } catch (const SystemRefusalError& refusal) {
    switch (refusal.refused) {
      case SystemRefusalError::Refused::helperProgram:
        return "The system refused to start a helper program.";
      case SystemRefusalError::Refused::thread:
        return "The system refused to start a thread the import needs.";
    }
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace pelora
