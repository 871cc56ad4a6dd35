/*
 * Drives the list of export sessions through a test store, with a fake client whose streams the
 * tests feed by hand. Starting a session asks the client for a stream; a status yielded there
 * comes back as an exportResponse action, and the end of a session reaches the list as a delegate
 * action that removes it. The tests go step by step, receiving the action an event causes and
 * stating the state change it should make. The half-second wait before completion passes by
 * advancing the store's clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportFeatureTestSupport.h"
#include "ExportSettingsModel/ExportPathResolver.h"
#include "TokenTemplating/TokenTemplating.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Session = ExportSessionFeature;
using Sessions = ExportSessionsFeature;
using Status = ExportBatchStatus;

// An export client whose batches stream what the test feeds them.
struct FedClient {
  // Held by shared pointer because prepare() is applied both to the initial state and to the
  // store: each copy of the client must append to the vector the test reads. Feeds are in the
  // order the batches were started, which need not be the order of the session list.
  std::shared_ptr<std::vector<AsyncStream<Status>::Continuation>> feeds =
      std::make_shared<std::vector<AsyncStream<Status>::Continuation>>();
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  // The returned function captures the two pointers by value and not `this`, so it stays valid
  // after the FedClient is gone.
  std::function<void(DependencyValues&)> prepare() const {
    return [feeds = feeds, calls = calls](DependencyValues& values) {
      ExportClient client = ExportClient::testValue();
      client.exportBatch = [feeds, calls](const ExportBatchRequest&) {
        ++*calls;
        // The sending end is kept for the test and the receiving end goes to the session, so a
        // batch advances when the test yields.
        auto [stream, continuation] = AsyncStream<Status>::makeStream();
        feeds->push_back(continuation);
        return stream;
      };
      values.set<ExportClient>(client);
    };
  }
};

// Wraps a session's own action with its id, the form in which the list routes it to the right
// element.
Sessions::sessions at(const UUID& id, Session::Action action) { return {id, std::move(action)}; }
Session::Action response(Status status) { return Session::exportResponse{ExportResponse::success(status)}; }

// Sessions are appended under the prepared dependencies, so whatever appendSession draws from them
// is the test's. The batches differ in size, 3 and 2, so the count in didComplete also tells which
// session ended.
Sessions::State twoSessions(const FedClient& client) {
  return withDependencies(client.prepare(), [] {
    Sessions::State state;
    state.appendSession(batchOf(3));
    state.appendSession(batchOf(2));
    return state;
  });
}

TEST(ExportSessions, StatusesBecomeProgressAndSuccessCompletesHalfASecondLater) {
  FedClient client;
  TestStore<Sessions> store(twoSessions(client), Sessions{}, client.prepare());
  // The ids are copied up front because indexes shift: once the first session is removed,
  // sessions[0] is the second.
  const UUID first = store.state().sessions[0].id;
  const UUID second = store.state().sessions[1].id;
  EXPECT_NE(first, second);

  store.send(at(first, Session::start{}), [&](Sessions::State& s) { s.sessions.find(first)->isStarted = true; });
  store.send(at(second, Session::start{}), [&](Sessions::State& s) { s.sessions.find(second)->isStarted = true; });
  // Both feeds must exist before they are indexed below. The first session was started first, so
  // feed 0 is its feed.
  ASSERT_EQ(client.feeds->size(), 2u);
  // A row shown again starts nothing more.
  store.send(at(first, Session::start{}));
  // The third start finds isStarted already true, so it changes no state and leaves the count at
  // 2.
  EXPECT_EQ(*client.calls, 2);

  // This reference into the vector holds only while no other batch starts, since a push_back may
  // move the elements.
  auto& feed = (*client.feeds)[0];
  feed.yield(Status::beginPrepare());
  // Received without a state change: preparing leaves the progress empty, and beginExport below is
  // what sets it to 0.
  store.receive(at(first, response(Status::beginPrepare())));
  feed.yield(Status::beginExport());
  store.receive(at(first, response(Status::beginExport())),
                [&](Sessions::State& s) { s.sessions.find(first)->progress = 0.0; });
  feed.yield(Status::exportProgress(0.5));
  store.receive(at(first, response(Status::exportProgress(0.5))),
                [&](Sessions::State& s) { s.sessions.find(first)->progress = 0.5; });
  feed.yield(Status::success());
  feed.finish();
  // Success changes no state by itself; the progress stays at 0.5 while the wait runs.
  store.receive(at(first, response(Status::success())));
  // 499 ms and 1 ms add up to the 500 ms that completion waits after success.
  store.advance(499ms);
  store.advance(1ms);
  // The count is the batch's, whatever was written; the session leaves.
  store.receive(at(first, Session::delegate{{Session::Delegate::didComplete{3}}}),
                [&](Sessions::State& s) { s.sessions.remove(first); });

  // The other session kept its place and runs on.
  ASSERT_EQ(store.state().sessions.size(), 1u);
  (*client.feeds)[1].yield(Status::beginExport());
  store.receive(at(second, response(Status::beginExport())),
                [&](Sessions::State& s) { s.sessions.find(second)->progress = 0.0; });
  // The second feed is still open, so cancelling has to end the work itself. The tap changes no
  // state; the session leaves the list with didCancel.
  store.send(at(second, Session::cancelButtonTapped{}));
  store.receive(at(second, Session::delegate{{Session::Delegate::didCancel{}}}),
                [&](Sessions::State& s) { s.sessions.remove(second); });
}

TEST(ExportSessions, CancellingWithinTheHalfSecondEndsWithoutCompleting) {
  FedClient client;
  TestStore<Sessions> store(twoSessions(client), Sessions{}, client.prepare());
  const UUID first = store.state().sessions[0].id;
  const UUID second = store.state().sessions[1].id;
  store.send(at(first, Session::start{}), [&](Sessions::State& s) { s.sessions.find(first)->isStarted = true; });
  store.send(at(second, Session::start{}), [&](Sessions::State& s) { s.sessions.find(second)->isStarted = true; });
  (*client.feeds)[0].yield(Status::success());
  // From here the half-second wait is running; the 200 ms below leave 300 ms of it when the cancel
  // arrives.
  store.receive(at(first, response(Status::success())));
  store.advance(200ms);
  store.send(at(first, Session::cancelButtonTapped{}));
  store.receive(at(first, Session::delegate{{Session::Delegate::didCancel{}}}),
                [&](Sessions::State& s) { s.sessions.remove(first); });
  // One second goes well past the remaining 300 ms, so a completion that outlived the cancel would
  // have been sent by now.
  store.advance(1s);
  // Nothing of the first reaches the list any more; the second still runs.
  (*client.feeds)[1].yield(Status::exportProgress(0.25));
  store.receive(at(second, response(Status::exportProgress(0.25))),
                [&](Sessions::State& s) { s.sessions.find(second)->progress = 0.25; });
  // The second session's feed is left open on purpose, so the store is told not to expect its
  // effect to end.
  store.skipInFlightEffects();
}

TEST(ExportSessions, AFailureShowsItsTextAndDismissingTheAlertCancels) {
  FedClient client;
  TestStore<Sessions> store(twoSessions(client), Sessions{}, client.prepare());
  const UUID first = store.state().sessions[0].id;
  store.send(at(first, Session::start{}), [&](Sessions::State& s) { s.sessions.find(first)->isStarted = true; });
  auto& feed = (*client.feeds)[0];
  // Gives the progress a value first, so that the failure can be seen to clear it.
  feed.yield(Status::exportProgress(0.5));
  store.receive(at(first, response(Status::exportProgress(0.5))),
                [&](Sessions::State& s) { s.sessions.find(first)->progress = 0.5; });
  feed.finish(std::make_exception_ptr(std::runtime_error("The photo could not be rendered.")));
  // Must exist before the failure is received, because the issue is reported while that action is
  // handled; matched() then has to be 1.
  ExpectedIssues issue("exportResponse");
  // The predicate accepts whichever action comes, so what is checked here is the state change and
  // not the action's value.
  store.receive([](const Sessions::Action&) { return true; },
                [&](Sessions::State& s) {
                  auto* session = s.sessions.find(first);
                  session->progress.reset();
                  session->alert = AlertState<Session::AlertAction>{
                      "Sorry, the export failed",
                      "There was a problem while writing the file to disk.\n\nThe photo could not be rendered.",
                      {}};
                });
  EXPECT_EQ(issue.matched(), 1);
  // Dismissal takes two steps: the alert is cleared first, then didCancel removes the session, so
  // a failed batch is never counted as completed.
  store.send(at(first, Session::alert{PresentationAction<Session::AlertAction>::dismiss()}),
             [&](Sessions::State& s) { s.sessions.find(first)->alert.reset(); });
  store.receive(at(first, Session::delegate{{Session::Delegate::didCancel{}}}),
                [&](Sessions::State& s) { s.sessions.remove(first); });
}

// A template that names no file ends the batch before anything is
// written: its alert says so, not that writing failed.
TEST(ExportSessions, ATemplateErrorGetsTheTextOfItsOwnKind) {
  // One error of each kind: a template with an unknown token, and a path that ends in a slash and
  // so names no file.
  const std::vector<std::exception_ptr> templateErrors{
      std::make_exception_ptr(ExportPathResolver::InvalidTemplate(
          {TemplateIssue{Template::ValidationError{"bogus", "Unknown token 'bogus'"}}})),
      std::make_exception_ptr(ExportPathResolver::UnusablePath("Harbour/"))};
  for (const auto& error : templateErrors) {
    // A fresh client and store for each error, so that feed 0 belongs to this round.
    FedClient client;
    TestStore<Sessions> store(twoSessions(client), Sessions{}, client.prepare());
    const UUID first = store.state().sessions[0].id;
    store.send(at(first, Session::start{}), [&](Sessions::State& s) { s.sessions.find(first)->isStarted = true; });
    std::string text;
    // An exception_ptr gives access to its exception only by rethrowing. Taking the text from the
    // error keeps the expected alert in step with its wording.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      text = e.what();
    }
    (*client.feeds)[0].finish(error);
    ExpectedIssues issue("exportResponse");
    store.receive([](const Sessions::Action&) { return true; },
                  [&](Sessions::State& s) {
                    // Unlike the failure above, the progress is not reset here: no status came
                    // before the error, so it is still empty.
                    s.sessions.find(first)->alert = AlertState<Session::AlertAction>{
                        "Sorry, the export failed",
                        "The preset\u2019s file name template could not be used.\n\n" + text, {}};
                  });
    EXPECT_EQ(issue.matched(), 1);
    store.send(at(first, Session::alert{PresentationAction<Session::AlertAction>::dismiss()}),
               [&](Sessions::State& s) { s.sessions.find(first)->alert.reset(); });
    store.receive(at(first, Session::delegate{{Session::Delegate::didCancel{}}}),
                  [&](Sessions::State& s) { s.sessions.remove(first); });
  }
}

TEST(ExportSessions, AnEmptyBatchCompletesWithACountOfNone) {
  FedClient client;
  auto state = withDependencies(client.prepare(), [] {
    Sessions::State s;
    // No items still means the full course: the client is called, success arrives and 500 ms pass
    // before didComplete{0}.
    s.appendSession(batchOf(0));
    return s;
  });
  TestStore<Sessions> store(std::move(state), Sessions{}, client.prepare());
  const UUID id = store.state().sessions[0].id;
  store.send(at(id, Session::start{}), [&](Sessions::State& s) { s.sessions.find(id)->isStarted = true; });
  (*client.feeds)[0].yield(Status::success());
  store.receive(at(id, response(Status::success())));
  store.advance(500ms);
  store.receive(at(id, Session::delegate{{Session::Delegate::didComplete{0}}}),
                [&](Sessions::State& s) { s.sessions.remove(id); });
}

}  // namespace
}  // namespace pelora
