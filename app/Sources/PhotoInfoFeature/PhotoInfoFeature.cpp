/*
 * Observes one photo's details and image files and writes the rating or source file chosen for it.
 * The constructor ties both fetches to the same photo id, and reduce turns a rating into a queued
 * undoable update or hands a file choice to SourceFileSelection together with the images observed
 * so far. Nothing is copied back into the state by hand, because the fetches pick up what was
 * written.
 */
#include "PhotoInfoFeature/PhotoInfoFeature.h"

#include <exception>
#include <string>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoInfoFeature/PhotoMetadataRequest.h"
#include "ProjectModel/ProjectItem.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {


PhotoInfoFeature::State::State(std::int64_t projectItemId)
    : projectItemId(projectItemId),
      metadataDetail(MetadataDetail::loading,
                     FetchRequest<MetadataDetail>(PhotoMetadataRequest::projectItemId(projectItemId)),
                     dependency<DefaultDatabaseKey>()),
      sourceImages(std::vector<SourceImage>(),
                   FetchRequest<std::vector<SourceImage>>(SourceImagesRequest::projectItemId(projectItemId)),
                   dependency<DefaultDatabaseKey>()) {}

std::optional<std::string> PhotoInfoFeature::State::primaryFileName() const {
  return sourceImages.read([](const std::vector<SourceImage>& images) -> std::optional<std::string> {
    // Gives the first image marked primary; before the first fetch the list is empty, so there is
    // no name.
    for (const auto& image : images)
      if (image.isPrimary) return image.fileName;
    return std::nullopt;
  });
}

Effect<PhotoInfoFeature::Action> PhotoInfoFeature::reduce(State& state, const Action& action) const {
  if (const auto* rate = std::get_if<ratingButtonTapped>(&action)) {
    if (!state.projectItemId) return Effect<Action>::none();
    // Queued: a rating the database refuses for the moment (a full disk,
    // another program's lock) waits and is written later.
    const auto report = [](std::exception_ptr error) {
      // The callback also runs on success, with a null pointer, which must not be rethrown.
      if (!error) return;
      try {
        std::rethrow_exception(error);
      } catch (const CancellationError&) {
      } catch (...) {
        reportIssue(describeError(std::current_exception()));
      }
    };
    try {
      // The rating and the photo id are built into the statement now, so a write that waits does
      // not depend on the state any more.
      queueUndoableWrite(
          ratingStars(rate->rating),
          [statement = SQLFragment("UPDATE \"projectItems\" SET ") + ProjectItem::setRating(rate->rating) +
                       " WHERE \"id\" = " + SQLFragment::value(*state.projectItemId)](Connection& c) {
            execute(c, statement);
          },
          report);
    } catch (...) {
      // An error thrown while queueing takes the same path as one from the write itself, so
      // cancellations are dropped here too.
      report(std::current_exception());
    }
  } else if (const auto* source = std::get_if<setSourceFile>(&action)) {
    SourceFileSelection::apply(source->selection, state.sourceImages.get());
  }
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(PhotoInfoFeature)
PELORA_STATE_DEFINITION(PhotoInfoFeature)

}  // namespace pelora
