/*
 * Joins the import dialog and the import processor into one reducer and translates what they
 * announce into messages for the parent. A batch created by the dialog is entered in the
 * processor's state, which is how the processor knows whose first photo may move the window. A
 * change of progress reaches the parent in two ways: through the stream of the processor's rows,
 * and through the engine events that change progress without a row. Closing a transfer's watch,
 * ending its copy and re-importing run as effects whose failures are only reported.
 */
#include "ImportingFeature/ImportingFeature.h"

#include <exception>
#include <memory>
#include <stop_token>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStore/Reducer.h"
#include "ImportClient/ImportClient.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/ImportBatch.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

namespace {

using ImportingF = ImportingFeature;
using ImportingAction = ImportingF::Action;

Effect<ImportingAction> sendDelegate(ImportingF::Delegate message) {
  return Effect<ImportingAction>::send(ImportingF::delegate{std::move(message)});
}

// A failed hook or re-import changes nothing and shows nothing; it is
// reported for whoever looks into it.
template <class Work>
void reportingFailure(const char* what, Work&& work) {
  // Nothing thrown by `work` gets out, and a cancellation is not reported, as it is no failure.
  // The error text is appended directly, so `what` has to end with its own separator.
  try {
    work();
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(std::string(what) + describeError(std::current_exception()));
  }
}

Effect<ImportingAction> dialogDelegate(ImportingF::State& state, const ImportDialogFeature::Action& action) {
  const auto* delegate = std::get_if<ImportDialogFeature::delegate>(&action);
  if (!delegate) return {};
  using D = ImportDialogFeature::Delegate;
  if (const auto* created = std::get_if<D::didCreateImportBatch>(&delegate->message.value)) {
    // Has to happen before the processor sees the batch's `FirstPhoto` event; for an id not yet in
    // the set that event is ignored and the window stays where it is.
    state.processor.inFlightImportBatchIds.insert(created->batchId);
    return {};
  }
  if (const auto* edit = std::get_if<D::didRequestEditImportSource>(&delegate->message.value)) {
    std::optional<UUID> sourceId;
    if (edit->sourceId) sourceId = edit->sourceId->rawValue;
    return sendDelegate(ImportingF::Delegate{ImportingF::Delegate::didRequestEditImportSource{sourceId}});
  }
  // Whatever the two tests above let through ends here, so a further delegate case needs its own
  // branch before this line, or it would open the transfer window.
  return sendDelegate(ImportingF::Delegate{ImportingF::Delegate::didRequestOpenTransferWindow{}});
}

Effect<ImportingAction> processorDelegate(const ImportProcessorFeature::Action& action) {
  // What a batch being added has found changes its progress as its rows do;
  // so does a batch that waits, or goes on.
  if (const auto* event = std::get_if<ImportProcessorFeature::importEvent>(&action)) {
    const auto& value = event->event.value;
    // Other events, such as `FirstPhoto` and `Finished`, send nothing from here; changes in the
    // rows are told by `relayProgress`.
    if (!std::holds_alternative<ImportEvent::FoundFiles>(value) && !std::holds_alternative<ImportEvent::Refused>(value) &&
        !std::holds_alternative<ImportEvent::Resumed>(value))
      return {};
    return sendDelegate(ImportingF::Delegate{ImportingF::Delegate::didChangeProgress{}});
  }
  const auto* delegate = std::get_if<ImportProcessorFeature::delegate>(&action);
  if (!delegate) return {};
  // The processor's delegate has a single case, so this cannot fail; with a second case `std::get`
  // would throw for it.
  const auto& begin = std::get<ImportProcessorFeature::Delegate::didBeginImporting>(delegate->message.value);
  return sendDelegate(
      ImportingF::Delegate{ImportingF::Delegate::didBeginImporting{begin.sidebarItemId, begin.projectItemId}});
}

// Captures a copy of the run id, since the request belongs to the action and the effect may run
// after that is gone.
Effect<ImportingAction> closeTransferWatch(const CloseTransferWatchRequest& request) {
  return Effect<ImportingAction>::run([database = dependency<DefaultDatabaseKey>(),
                                       runId = request.runId](Send<ImportingAction>) {
    reportingFailure("The transfer's folder watch could not be closed: ", [&] {
      database.write([&](Connection& connection) { ImportBatch::closeWatch(connection, runId); });
    });
  });
}

Effect<ImportingAction> failTransferCopy(const ImportingF::failTransferCopy& fail) {
  return Effect<ImportingAction>::run([client = dependency<ImportClient>(), fail](Send<ImportingAction>) {
    reportingFailure("The transfer's copy could not be ended: ",
                     [&] { client.failTransferCopy(fail.runId, fail.message); });
  });
}

Effect<ImportingAction> reImport(const std::set<std::int64_t>& ids) {
  // Nothing to read again: the engine is not called and no toast with zero counts appears.
  if (ids.empty()) return {};
  return Effect<ImportingAction>::run([client = dependency<ImportClient>(), toasts = dependency<ToastClient>(),
                                       ids](Send<ImportingAction>) {
           reportingFailure("The photos could not be re-imported: ", [&] {
             const ReImportOutcome outcome = client.reImport(ids);
             // Reached only when the re-import returned; an exception skips the toast and is
             // reported instead.
             toasts.send(ToastEvent::reImporting({outcome.reread, outcome.unavailable, outcome.unreadable}));
           });
         })
      .cancellable(ImportingF::CancelID::reImport);
}

// Every result of the rows after the current one is a change of progress.
Effect<ImportingAction> relayProgress(const ImportingF::State& state) {
  return eachValueEffect<ImportingAction>(
      [rows = state.processor.rows] {
        // The first value is the current one and is dropped: the exchange gives true once, which
        // the negation turns into a refusal, and false from then on. The flag sits behind a shared
        // pointer so that copies of the predicate share it, and because the lambda is not mutable.
        return rows.changes().filter([first = std::make_shared<bool>(true)](const auto&) {
          return !std::exchange(*first, false);
        });
      },
      [](const auto&, const Send<ImportingAction>& send) {
        send(ImportingF::delegate{ImportingF::Delegate{ImportingF::Delegate::didChangeProgress{}}});
      });
}

// An action holds one case, so the order of these tests does not matter. The children's own
// actions arrive here too, and only to be translated for the parent.
Effect<ImportingAction> reduceImporting(ImportingF::State& state, const ImportingAction& action) {
  if (const auto* dialog = std::get_if<ImportingF::dialog>(&action)) return dialogDelegate(state, *dialog->action);
  if (const auto* processor = std::get_if<ImportingF::processor>(&action)) return processorDelegate(processor->action);
  if (const auto* close = std::get_if<ImportingF::closeTransferWatch>(&action))
    return closeTransferWatch(close->request);
  if (const auto* fail = std::get_if<ImportingF::failTransferCopy>(&action)) return failTransferCopy(*fail);
  if (const auto* re = std::get_if<ImportingF::reImport>(&action)) return reImport(re->importItemIds);
  // This only listens to the rows; they are loaded and follow the database through the processor's
  // own `task`, so both have to be sent.
  if (std::holds_alternative<ImportingF::task>(action)) return relayProgress(state);
  return {};
}

}  // namespace

Effect<ImportingFeature::Action> ImportingFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by every later one. The children change their own part of
  // the state; `reduceImporting` sees the same actions and picks out what concerns the parent or
  // the other child.
  static const auto body =
      combine(scope<ImportingFeature>(&State::dialog, &dialog::action, IndirectFeature<ImportDialogFeature>{}),
              scope<ImportingFeature>(&State::processor, &processor::action, ImportProcessorFeature{}),
              reducer<ImportingFeature>(&reduceImporting));
  return body.reduce(state, action);
}

// The special members are defined here, where `ImportDialogFeature.h` supplies the full type of
// the dialog's state that they construct, copy and destroy.
ImportingFeature::State::State() = default;
// The same project id goes to both children, so a batch the dialog creates belongs to the project
// whose rows the processor follows.
ImportingFeature::State::State(std::int64_t projectId)
    : projectId(projectId), dialog(ImportDialogFeature::State(projectId)), processor(projectId) {}
ImportingFeature::State::State(const State&) = default;
ImportingFeature::State::State(State&&) noexcept = default;
ImportingFeature::State& ImportingFeature::State::operator=(const State&) = default;
ImportingFeature::State& ImportingFeature::State::operator=(State&&) noexcept = default;
ImportingFeature::State::~State() = default;
PELORA_BOXED_CASE_DEFINITION(ImportingFeature, dialog)

PELORA_ACTION_DEFINITION(ImportingFeature)
PELORA_STATE_DEFINITION(ImportingFeature)
PELORA_BOXED_FEATURE_DEFINITION(ImportingFeature)

}  // namespace pelora
