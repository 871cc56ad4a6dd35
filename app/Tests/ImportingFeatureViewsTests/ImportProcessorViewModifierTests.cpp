/*
 * Puts the modifier on an offscreen widget, backed by a real store and a fixture database, and
 * checks that showing the widget starts the import processor, hiding it ends the run, and the stop
 * alert sends its answer back. The import client is a stub that counts its runs and their ends,
 * and a wrapping reducer counts the `task` actions. Work passes through the Qt main queue, so the
 * tests wait on conditions while events are processed rather than reading results straight after a
 * call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ImportingFeatureViews/ImportProcessorViewModifier.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using F = ImportProcessorFeature;

QApplication& application() {
  static int argc = 1;
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three are
  // static. The platform must be chosen before the application is constructed.
  static char name[] = "ImportingFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Counts every action the processor is sent.
struct Counting {
  using State = F::State;
  using Action = F::Action;
  // Held by pointer, so a copy of this reducer adds to the same count, and the const `reduce` can
  // still raise it.
  std::shared_ptr<std::atomic<int>> tasks = std::make_shared<std::atomic<int>>(0);
  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<F::task>(action)) ++*tasks;
    return F{}.reduce(state, action);
  }
};

struct Fixture {
  QApplication& app = application();
  Database database = testing::openProjectFixtureDatabase();
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> terminations = std::make_shared<std::atomic<int>>(0);
  Counting feature;
  std::unique_ptr<Store<Counting>> store;
  std::unique_ptr<QWidget> content = std::make_unique<QWidget>();
  ImportProcessorViewModifier* modifier = nullptr;

  Fixture() {
    database.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'One')"); });
    ImportClient client;
    client.run = [runs = runs, terminations = terminations] {
      ++*runs;
      auto [stream, continuation] = AsyncStream<ImportEvent>::makeStream();
      // The handler holds the counter itself and not the fixture, so a stream that ends late has
      // nothing dangling to write to.
      continuation.onTermination([terminations](AsyncStreamTermination) { ++*terminations; });
      return std::move(stream);
    };
    // Captures `this` to reach the database, so the store must not outlive the fixture.
    auto prepare = [this, client](DependencyValues& values) {
      values.set<DefaultDatabaseKey>(database);
      values.set<ImportClient>(client);
      values.set<MainQueueKey>(QtMainQueue::make());
    };
    store = std::make_unique<Store<Counting>>(F::State(1), feature, prepare, QtMainQueue::make());
    modifier = new ImportProcessorViewModifier(store->view(), content.get());
    content->resize(400, 300);
  }
  ~Fixture() {
    // The content goes while the store still exists, because the modifier attached to it was built
    // on the store's view. The explicit resets keep that order even if the members are rearranged.
    content.reset();
    store.reset();
  }
  template <class Predicate>
  bool waitUntil(Predicate predicate) {
    // Processes events while waiting. True as soon as the predicate holds, false if it still fails
    // after 5 seconds.
    return QTest::qWaitFor(predicate, 5000);
  }
};

TEST(ImportProcessorViewModifier, RunsTheProcessorWhileTheContentIsShown) {
  Fixture f;
  EXPECT_EQ(f.feature.tasks->load(), 0);
  f.content->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.content.get()));
  ASSERT_TRUE(f.waitUntil([&] { return f.runs->load() == 1; }));
  EXPECT_EQ(f.feature.tasks->load(), 1);
  EXPECT_TRUE(f.modifier->isRunning());

  f.content->hide();
  ASSERT_TRUE(f.waitUntil([&] { return f.terminations->load() == 1; })) << "the event loop ends";
  EXPECT_FALSE(f.modifier->isRunning());

  f.database.write([](Connection& c) {
    // Written while the content is hidden, so the first run cannot have loaded this row.
    c.execute(R"(INSERT INTO imports (projectId, status, request) VALUES (1, 'importing', '{"files":{"_0":{"urls":[],"contentTypes":[]}}}'))");
  });
  f.content->show();
  // The counter is never reset: 2 means one run for the first showing and one for the second.
  ASSERT_TRUE(f.waitUntil([&] { return f.runs->load() == 2; })) << "shown again, it runs again";
  EXPECT_TRUE(f.waitUntil([&] { return f.store->state().rows.get().size() == 1u; })) << "and loads the rows";
}

TEST(ImportProcessorViewModifier, ShowsTheStopAlertAndSendsTheChoice) {
  Fixture f;
  f.content->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.content.get()));
  // The fixture inserts no batch 4; the alert is expected from the action alone.
  f.store->view().send(F::cancelButtonTapped{4});
  ASSERT_TRUE(f.waitUntil([&] { return f.modifier->alert() != nullptr; }));
  auto* box = qobject_cast<QMessageBox*>(f.modifier->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Stop adding images?");
  QPushButton* continueButton = nullptr;
  for (auto* button : box->buttons())
    if (button->text() == "Continue Adding") continueButton = qobject_cast<QPushButton*>(button);
  ASSERT_NE(continueButton, nullptr);
  continueButton->click();
  ASSERT_TRUE(f.waitUntil([&] { return !f.store->state().cancellingBatchId; })) << "dismissed: nothing pending";
  EXPECT_FALSE(f.store->state().alert);
}

}  // namespace
}  // namespace pelora
