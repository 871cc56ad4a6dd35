/*
 * Carries one transfer from its first copy event to its end. The task action starts the copy,
 * whose effect reads the client's events and sends each back as an action; fold then writes it
 * into the state. A delivery or a failure sets the summary, which problems() and removedSourceID()
 * wait for. Word for the form goes out as delegate actions, and a cancel first asks for
 * confirmation, then stops the copy by its identifier.
 */
#include "TransferFeature/TransferRunnerFeature.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stop_token>
#include <type_traits>

#include "Concurrency/Cancellation.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferFeature/Clients/NextStepClient.h"
#include "TransferModel/TransferClient.h"
#include "URL/URLCoding.h"

namespace pelora {

// Only the delivery is written: the entry's id is taken from it in fold and would say nothing new.
void Dumper<TransferRunnerFeature::Entry>::dump(std::string& out, const TransferRunnerFeature::Entry& entry) {
  dumpInto(out, entry.delivery);
}

namespace {

using TransferRunnerAction = TransferRunnerFeature::Action;

const Logger& transferRunnerLogger() {
  static const Logger logger("TransferFeature");
  return logger;
}
using D = TransferRunnerFeature::Delegate;

Effect<TransferRunnerAction> tellRunnerDelegate(D::Case message) { return Effect<TransferRunnerAction>::send(TransferRunnerFeature::delegate{std::move(message)}); }

// Carried out with a token nobody cancels: the form removes the runner as
// soon as it hears of the delivery, and the photographer still expects the
// copies revealed or opened.
void performNextStep(const TransferNextStep& step, const std::vector<URL>& urls) {
  // Nothing may escape from here: the transfer is already delivered, so a step that fails is
  // reported as an issue and changes nothing in the run's state.
  withStopToken(std::stop_token(), [&] {
    try {
      const auto client = dependency<NextStepClient>();
      if (const auto* open = std::get_if<TransferNextStep::Open>(&step.value))
        client.open(urls, open->application);
      else
        client.reveal(urls);
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
      reportIssue(std::string("The step after the transfer failed: ") + error.what());
    } catch (...) {
      reportIssue("The step after the transfer failed.");
    }
  });
}

Effect<TransferRunnerAction> copy(TransferRunnerFeature::State& state) {
  // A task action may arrive more than once; the flag lets only the first start a copy, and it is
  // never cleared, so a State serves a single run.
  if (state.copyStarted) return {};
  state.copyStarted = true;
  // The effect works on its own copy of the run's inputs, since it outlives this call and cannot
  // hold on to `state`.
  CopyRequest request{state.runID, state.survey, state.settings, state.context};
  return Effect<TransferRunnerAction>::run([request = std::move(request)](Send<TransferRunnerAction> send) {
           bool delivered = false;
           try {
             const auto ledger = dependency<TransferLedgerKey>();
             auto events = dependency<TransferClient>().copy(request, ledger);
             while (auto next = events.next()) {
               // Stays true once a Delivered event has passed, whatever follows it, and is read
               // before the event is moved away on the next line.
               delivered = delivered || std::holds_alternative<TransferEvent::Delivered>(next->value);
               send(TransferRunnerFeature::event{std::move(*next)});
             }
           } catch (const CancellationError&) {
             // A cancelled copy ends without a word from here; the confirmed cancel tells the form
             // itself.
             return;
           } catch (const std::exception& error) {
             send(TransferRunnerFeature::failed{error.what()});
             return;
           }
           // A copy that ends before its delivery, not cancelled, must not
           // leave the window waiting on a run that is over.
           if (!delivered && !isCancelled()) send(TransferRunnerFeature::failed{"The copy stopped before the transfer was finished."});
         })
      .cancellable(TransferRunnerFeature::CancelID::transfer);
}

Effect<TransferRunnerAction> delivered(TransferRunnerFeature::State& state, const TransferDelivery& delivery) {
  state.current.reset();
  state.summary = TransferSummary::of(delivery);
  // These two endings send no didDeliver and take no next step. The summary is set, and the runner
  // stays until Done is tapped.
  if (delivery.status == TransferRunStatus::cancelled || delivery.status == TransferRunStatus::sourceRemoved)
    return {};
  // Skipped files may never have been read, so the count is brought up to the total and progress()
  // ends at 1.
  state.bytesRead = state.includedByteCount;
  std::vector<URL> urls;
  // The next step gets the copies in the first destination only, so two destinations do not show
  // each file twice. Without a destination the list stays empty and the step is left out.
  if (const auto* first = delivery.firstDestination()) urls = delivery.deliveredURLs(first->root);
  // Not under the copy's identifier: confirming a cancel must not lose a
  // delivery already made, and the step runs once the form let go of us.
  return Effect<TransferRunnerAction>::run([delivery, step = state.context.nextStep, urls = std::move(urls)](Send<TransferRunnerAction> send) {
    send(TransferRunnerFeature::delegate{D::didDeliver{delivery}});
    if (step && !urls.empty()) performNextStep(*step, urls);
  });
}

Effect<TransferRunnerAction> fold(TransferRunnerFeature::State& state, const TransferEvent& event) {
  return std::visit(
      [&](const auto& e) -> Effect<TransferRunnerAction> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, TransferEvent::Opened>) {
          state.opening = e.opening;
          return tellRunnerDelegate(D::didOpen{e.opening, state.survey});
        } else if constexpr (std::is_same_v<E, TransferEvent::Started>) {
          state.current = e.file;
        } else if constexpr (std::is_same_v<E, TransferEvent::Progress>) {
          // Only reads of the source move the bar; other kinds of progress would count the same
          // bytes again. The byte count is assigned, not added, so it is taken as a running total
          // for the run.
          if (e.progress.kind == CopyProgress::Kind::sourceRead) {
            state.current = e.file;
            state.bytesRead = e.progress.byteCount;
          }
        } else if constexpr (std::is_same_v<E, TransferEvent::Finished>) {
          auto id = e.delivery.id();
          // A file reported again replaces its entry in place; a new one goes to the end.
          // removedSourceID() relies on this order.
          if (auto* entry = state.entries.find(id))
            entry->delivery = e.delivery;
          else
            state.entries.append(TransferRunnerFeature::Entry{std::move(id), e.delivery});
          state.totals.add(e.delivery);
        } else if constexpr (std::is_same_v<E, TransferEvent::Delivered>) {
          return delivered(state, e.delivery);
        } else {
          // A failure to record does not end the run: it is kept in the list and passed on, and
          // the summary is left alone.
          state.recordingFailures.push_back(e.failure);
          return tellRunnerDelegate(D::didFailToRecord{e.failure});
        }
        return {};
      },
      event.value);
}

Effect<TransferRunnerAction> reduceRunnerOwn(TransferRunnerFeature::State& state, const TransferRunnerAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<TransferRunnerAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, TransferRunnerFeature::task>) {
          return copy(state);
        } else if constexpr (std::is_same_v<A, TransferRunnerFeature::event>) {
          return fold(state, a.value);
        } else if constexpr (std::is_same_v<A, TransferRunnerFeature::failed>) {
          // The event stream can still throw after a delivery; this keeps such a late failure from
          // overwriting the summary already set.
          if (!state.isRunning()) return {};
          transferRunnerLogger().error("The transfer could not be completed: %s", a.message.c_str());
          state.current.reset();
          state.failure = a.message;
          // Over, as a cancelled run is: whatever was finished stays counted.
          state.summary = state.totals;
          state.summary->status = TransferRunStatus::cancelled;
        } else if constexpr (std::is_same_v<A, TransferRunnerFeature::cancelButtonTapped>) {
          if (state.isRunning()) state.cancelConfirmation = TransferRunnerFeature::cancelAlert();
        } else if constexpr (std::is_same_v<A, TransferRunnerFeature::cancelConfirmation>) {
          if (a.action.isDismiss()) return tellRunnerDelegate(D::didDeclineCancel{});
          // The order matters: the copy is cancelled before the form hears of it and removes the
          // runner.
          return Effect<TransferRunnerAction>::concatenate(Effect<TransferRunnerAction>::cancel(TransferRunnerFeature::CancelID::transfer), tellRunnerDelegate(D::didCancel{}));
        } else if constexpr (std::is_same_v<A, TransferRunnerFeature::doneButtonTapped>) {
          if (!state.isRunning()) return tellRunnerDelegate(D::didDismiss{});
        } else if constexpr (std::is_same_v<A, TransferRunnerFeature::revealInFileManagerButtonTapped>) {
          return Effect<TransferRunnerAction>::run([url = a.url](Send<TransferRunnerAction>) { dependency<RevealInFileManagerKey>()(url); });
        }
        return {};
      },
      static_cast<const TransferRunnerAction::variant&>(action));
}

}  // namespace

TransferRunnerFeature::State::State(TransferRunID runID, TransferSettings settings, TransferContext context,
                                    SourceSurvey survey)
    : runID(runID),
      settings(std::move(settings)),
      context(std::move(context)),
      survey(std::move(survey)),
      includedByteCount(this->survey.includedByteCount()) {}

double TransferRunnerFeature::State::progress() const {
  const std::int64_t total = includedByteCount;
  double fraction = 0;
  // Bytes count as soon as one is read: 250 of 1000 give 0.25. Until then, or when the files hold
  // no bytes, finished files count: 1 transferred and 1 skipped of 4 give 0.5.
  if (bytesRead >= 1 && total >= 1) {
    fraction = static_cast<double>(bytesRead) / static_cast<double>(total);
  } else {
    const auto count = survey.included.size();
    if (count == 0) return 0;
    fraction = static_cast<double>(totals.transferred + totals.skipped + totals.failed) / static_cast<double>(count);
  }
  // Written as a negation so that a NaN, which fails every comparison, also gives 0. The upper
  // bound covers a source that yields more bytes than the survey counted.
  if (!(fraction >= 0)) return 0;
  return std::min(fraction, 1.0);
}

std::optional<FileDelivery::ID> TransferRunnerFeature::State::removedSourceID() const {
  // The test for no entries also keeps size() - 1 below from wrapping round.
  if (!summary || summary->status != TransferRunStatus::sourceRemoved || entries.empty()) return std::nullopt;
  // The file that was under way when the source went is taken to be the last entry.
  return entries[entries.size() - 1].id;
}

RunProblems TransferRunnerFeature::State::problems() const {
  // Problems are listed only once the run is over; until then the result is empty, even with
  // failed files among the entries.
  if (!summary) return {};
  std::vector<FileDelivery> inRunOrder;
  inRunOrder.reserve(entries.size());
  for (const auto& entry : entries) inRunOrder.push_back(entry.delivery);
  return RunProblems::of(inRunOrder, removedSourceID());
}

TransferRunnerFeature::CancelAlert TransferRunnerFeature::cancelAlert() {
  return CancelAlert{
      .title = "Cancel Transfer?",
      .message = "The files already on disk are not affected.",
      .buttons = {ButtonState<CancelConfirmation>{.label = "Cancel Transfer",
                                                  .role = ButtonRole::destructive,
                                                  .action = CancelConfirmation::confirmCancelButtonTapped},
                  ButtonState<CancelConfirmation>{.label = "Continue Transfer", .role = ButtonRole::cancel}}};
}

Effect<TransferRunnerAction> TransferRunnerFeature::reduce(State& state, const TransferRunnerAction& action) const {
  // Built on the first call and shared by every runner, so it must hold nothing of a single run;
  // all of that lives in `state`.
  static const auto body =
      reducer<TransferRunnerFeature>(&reduceRunnerOwn).ifLet(&State::cancelConfirmation, &cancelConfirmation::action);
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(TransferRunnerFeature)
PELORA_STATE_DEFINITION(TransferRunnerFeature)
TransferRunnerFeature::State::State(const State&) = default;
// Memberwise, so a field added to State is copied and moved with no change here. As the moves are
// noexcept, a member that throws while moved ends the program.
TransferRunnerFeature::State::State(State&&) noexcept = default;
TransferRunnerFeature::State& TransferRunnerFeature::State::operator=(const State&) = default;
TransferRunnerFeature::State& TransferRunnerFeature::State::operator=(State&&) noexcept = default;
TransferRunnerFeature::State::~State() = default;

}  // namespace pelora
