/*
 * Runs export batches, one session for each batch. A session's `start` action launches the run,
 * whose statuses come back as exportResponse actions and set the progress or the alert. The run
 * and the pause before completion share one cancellation identifier, so a single cancel stops
 * either. A session ends by sending a delegate action, on which the sessions reducer removes it
 * and cancels whatever its scope still runs. A failure alone does not end it: the session stays
 * until its alert is dismissed or it is cancelled.
 */
#include <exception>
#include <stop_token>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportSettingsModel/ExportPathResolver.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

using Session = ExportSessionFeature;
using SessionAction = Session::Action;
using Status = ExportBatchStatus;

Effect<SessionAction> tellSessionParent(Session::Delegate message) {
  return Effect<SessionAction>::send(Session::delegate{message});
}

// Stops the run (and a pending completion) at once, then tells the parent.
Effect<SessionAction> cancelSessionExport() {
  // Concatenated, not merged: the delegate action makes the sessions reducer remove this session,
  // so the cancel has to come first.
  return Effect<SessionAction>::concatenate(Effect<SessionAction>::cancel(Session::Cancel::export_),
                                            tellSessionParent({Session::Delegate::didCancel{}}));
}

// The alert says what failed in our words, then the error's own fixed text,
// so a bad template reads differently from a photo that did not render.
AlertState<Session::AlertAction> exportFailureAlert(const std::exception_ptr& error) {
  // A template that names no file fails before anything is written.
  const char* message = Session::alertMessage;
  // Rethrowing is how the type behind an exception_ptr can be examined. A null pointer skips the
  // throw and keeps the general message, as does any type caught by the last handler.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ExportPathResolver::InvalidTemplate&) {
    message = Session::templateAlertMessage;
  } catch (const ExportPathResolver::UnusablePath&) {
    message = Session::templateAlertMessage;
  } catch (...) {
  }
  return {Session::alertTitle, std::string(message) + "\n\n" + describeError(error), {}};
}

// Delivers every status of the batch's stream in order; a thrown error ends
// it as a failure, a cancellation sends nothing more.
Effect<SessionAction> runExportBatch(ExportBatchRequest batch) {
  // The effect outlives this call, so it takes the batch over by move.
  return Effect<SessionAction>::run([batch = std::move(batch)](Send<SessionAction> send, std::stop_token token) {
           try {
             auto stream = dependency<ExportClient>().exportBatch(batch);
             while (auto status = stream.next()) {
               // A status may arrive after the stop was asked for; it is dropped so that a
               // cancelled run changes nothing more.
               if (token.stop_requested()) return;
               send(Session::exportResponse{ExportResponse::success(*status)});
             }
           } catch (const CancellationError&) {
           } catch (...) {
             // Without this check, an error surfacing after a cancel would put up a failure alert
             // for an export the user has already given up.
             if (token.stop_requested()) return;
             send(Session::exportResponse{ExportResponse::failure(std::current_exception())});
           }
         })
      .cancellable(Session::Cancel::export_);
}

Effect<SessionAction> reduceSession(Session::State& state, const SessionAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<SessionAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, Session::start>) {
          // A row shown again (its window hidden and shown) must not write
          // the batch a second time.
          if (state.isStarted) return {};
          // Nothing in this reducer clears the flag, so a session writes its batch at most once,
          // even after a failure; another attempt needs a new session.
          state.isStarted = true;
          return runExportBatch(state.batch);
        } else if constexpr (std::is_same_v<A, Session::exportResponse>) {
          // A response without a status is a failure. Progress is cleared, but the session stays
          // in the list so that its alert can be shown.
          if (!a.result.status) {
            state.alert = exportFailureAlert(a.result.error);
            state.progress.reset();
            reportIssue("exportResponse: " + describeError(a.result.error));
            return {};
          }
          const Status& status = *a.result.status;
          // Progress is null while preparing, 0.0 once the export begins, then whatever each
          // status reports. Success leaves the last value standing through the pause below.
          switch (status.kind) {
            case Status::Kind::beginPrepare: state.progress.reset(); break;
            case Status::Kind::beginExport: state.progress = 0.0; break;
            case Status::Kind::exportProgress: state.progress = status.progress; break;
            case Status::Kind::success: {
              const auto count = static_cast<std::int64_t>(state.batch.items.size());
              // The count is captured by value because the effect runs after the state reference
              // is gone. The half second runs on the injected clock and can still be cancelled, in
              // which case the parent hears didCancel and not didComplete.
              return Effect<SessionAction>::run([count](Send<SessionAction> send, std::stop_token token) {
                       dependency<ContinuousClockKey>()->sleep(std::chrono::milliseconds(500));
                       if (token.stop_requested()) return;
                       send(Session::delegate{{Session::Delegate::didComplete{count}}});
                     })
                  .cancellable(Session::Cancel::export_);
            }
          }
          return {};
        } else if constexpr (std::is_same_v<A, Session::cancelButtonTapped>) {
          return cancelSessionExport();
        } else if constexpr (std::is_same_v<A, Session::alert>) {
          // Dismissing the failure alert takes the same path as the cancel button, so the parent
          // hears of a failed batch as didCancel. Other alert actions change nothing here.
          if (a.action.isDismiss()) return cancelSessionExport();
          return {};
        } else {
          return {};
        }
      },
      action);
}

}  // namespace

Effect<SessionAction> ExportSessionFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by all sessions, which works because the state comes in as
  // an argument and none is kept in the reducer.
  static const auto body = reducer<ExportSessionFeature>(&reduceSession).ifLet(&State::alert, &alert::action);
  return body.reduce(state, action);
}

void ExportSessionsFeature::State::appendSession(ExportBatchRequest batch) {
  // Only adds the session; the batch runs when its `start` action arrives.
  sessions.append(Session::State{.id = dependency<UUIDGenerator>()(), .batch = std::move(batch)});
}

Effect<ExportSessionsFeature::Action> ExportSessionsFeature::reduce(State& state, const Action& action) const {
  // std::get throws for any other alternative, so this relies on the action holding `sessions`.
  const auto& element = std::get<sessions>(action).element;
  Session::State* session = state.sessions.find(element.id);
  if (!session) return {};  // a session that ended: its late actions go nowhere
  // The session's effects are scoped to its id: its cancellation identifier
  // stops its own run only, and its removal stops whatever it still runs.
  const ScopePath path({AnyID(FieldKey<State, IdentifiedArray<Session::State>>{&State::sessions}), AnyID(element.id)});
  const UUID id = element.id;
  // Reduces the session in place, then wraps each action its effect sends with the id, so that it
  // finds the same session again. The lambda outlives this call and therefore holds its own copy
  // of the id.
  auto effect = detail::liftEffect<Action, SessionAction>(
      Session{}.reduce(*session, element.action),
      [id](SessionAction a) { return Action(sessions{{id, std::move(a)}}); }, path);
  // Every delegate message ends the session, whether it completed or was cancelled.
  if (!std::holds_alternative<Session::delegate>(element.action)) return effect;
  // Has to come after the reduce call above, since `session` points into this collection and must
  // not be used from here on.
  state.sessions.remove(id);
  return Effect<Action>::merge(std::move(effect), Effect<Action>(detail::makeCancelPath(path)));
}

// Two exception pointers are equal only when they refer to the same exception object, so failures
// are compared by their described text. A success never equals a failure: one status is then empty
// and the other is not.
bool operator==(const ExportResponse& a, const ExportResponse& b) {
  if (a.status || b.status) return a.status == b.status;
  return describeError(a.error) == describeError(b.error);
}

// A failure is dumped as the same described text that the comparison uses, so two equal failures
// also read alike.
void Dumper<ExportResponse>::dump(std::string& out, const ExportResponse& response) {
  if (!response.status) {
    out += ".failure(";
    dumpInto(out, describeError(response.error));
    out += ')';
    return;
  }
  switch (response.status->kind) {
    case Status::Kind::beginPrepare: out += ".success(.beginPrepare)"; break;
    case Status::Kind::beginExport: out += ".success(.beginExport)"; break;
    case Status::Kind::exportProgress:
      out += ".success(.exportProgress(";
      dumpInto(out, response.status->progress);
      out += "))";
      break;
    case Status::Kind::success: out += ".success(.success)"; break;
  }
}

PELORA_ACTION_DEFINITION(ExportSessionFeature)
PELORA_STATE_DEFINITION(ExportSessionFeature)
PELORA_ACTION_DEFINITION(ExportSessionsFeature)
PELORA_STATE_DEFINITION(ExportSessionsFeature)

}  // namespace pelora
