/*
 * Shows and hides a widget that carries the whole importing modifier, and checks that progress is
 * relayed while it is visible and that the dialog's and the processor's presentations open over
 * it. Progress is driven by writing item statuses to the fixture database: the store's rows
 * follow, and the wrapping reducer counts the resulting delegate messages. The client's streams
 * are only opened and kept, as no test sends an import event. Effects arrive through the Qt main
 * queue, so most checks wait for a condition first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ImportingFeatureViews/ImportDialogViewModifier.h"
#include "ImportingFeatureViews/ImportProcessorViewModifier.h"
#include "ImportingFeatureViews/ImportingViewModifier.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using F = ImportingFeature;

QApplication& application() {
  // A process can have just one QApplication, so one that is already there is reused. The platform
  // variable has an effect only if it is set before the application is built.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ImportingFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The import root, counting its `task` and its progress messages.
struct Counting {
  using State = F::State;
  using Action = F::Action;
  std::shared_ptr<std::atomic<int>> tasks = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> progress = std::make_shared<std::atomic<int>>(0);
  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<F::task>(action)) ++*tasks;
    // Counts on the way through: the action still reaches the real reducer below, so counting
    // changes no behaviour.
    if (const auto* d = std::get_if<F::delegate>(&action))
      if (std::holds_alternative<F::Delegate::didChangeProgress>(d->message.value)) ++*progress;
    return F{}.reduce(state, action);
  }
};

// Whether `widget` shows over `content`: `content` is among its parents.
bool isOver(const QWidget* widget, const QWidget* content) {
  // The walk starts at the widget itself, so a widget counts as over itself, and a null widget
  // gives false.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w == content) return true;
  return false;
}

struct Fixture {
  QApplication& app = application();
  Database database = testing::openProjectFixtureDatabase();
  Counting feature;
  // Keeps the continuation of each run the client starts. It is shared with the client's closure,
  // which therefore does not need the fixture.
  std::shared_ptr<std::vector<AsyncStream<ImportEvent>::Continuation>> engines =
      std::make_shared<std::vector<AsyncStream<ImportEvent>::Continuation>>();
  std::unique_ptr<Store<Counting>> store;
  std::unique_ptr<QWidget> content = std::make_unique<QWidget>();
  ImportingViewModifier* modifier = nullptr;

  Fixture() {
    database.write([](Connection& c) {
      c.execute("INSERT INTO projects (id, name) VALUES (1, 'One')");
      // Batch 3 has an explicit id because the alert test names it. Its two items get theirs from
      // the database, and the tests rely on these being 1 and 2.
      c.execute(R"(INSERT INTO imports (id, projectId, status, request) VALUES (3, 1, 'processing', '{"files":{"_0":{"urls":[],"contentTypes":[]}}}'))");
      c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (3, 'public.jpeg', 'notStarted')");
      c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (3, 'public.jpeg', 'notStarted')");
    });
    ImportClient client;
    client.run = [engines = engines] {
      auto [stream, continuation] = AsyncStream<ImportEvent>::makeStream();
      engines->push_back(continuation);
      return std::move(stream);
    };
    auto prepare = [this, client](DependencyValues& values) {
      values.set<DefaultDatabaseKey>(database);
      values.set<ImportClient>(client);
      values.set<MainQueueKey>(QtMainQueue::make());
    };
    // The dialog's state stays a default one: its sources would read the
    // settings database.
    F::State state;
    // The root and the processor must name the project inserted above, or the processor would not
    // find batch 3.
    state.projectId = 1;
    state.processor = ImportProcessorFeature::State(1);
    store = std::make_unique<Store<Counting>>(std::move(state), feature, prepare, QtMainQueue::make());
    modifier = new ImportingViewModifier(store->view(), content.get());
    content->resize(400, 300);
  }
  ~Fixture() {
    // Widgets first, then the store: the modifier on the content was built on the store's view.
    content.reset();
    store.reset();
  }
  static bool waitUntil(const std::function<bool()>& predicate) { return QTest::qWaitFor(predicate, 5000); }
  void finishItem(int id) {
    // Raises the batch's finished count by one for an item that was not finished: after items 1
    // and 2 it is 2.
    database.write([id](Connection& c) { c.execute("UPDATE importItems SET status = 'processed' WHERE id = ?", id); });
  }
};

TEST(ImportingViewModifier, RelaysProgressWhileTheContentIsShown) {
  Fixture f;
  // Done before the first showing, so the batch starts with one of its two items finished and the
  // later write takes it from 1 to 2.
  f.finishItem(1);
  EXPECT_EQ(f.feature.tasks->load(), 0) << "nothing before it is shown";
  f.content->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.content.get()));
  ASSERT_TRUE(Fixture::waitUntil([&] { return f.store->state().processor.rows.get().size() == 1u; }));
  EXPECT_EQ(f.feature.tasks->load(), 1);
  EXPECT_TRUE(f.modifier->isRunning());

  f.finishItem(2);
  // At least one, since how many messages a single write leads to is not part of the test.
  ASSERT_TRUE(Fixture::waitUntil([&] { return f.feature.progress->load() >= 1; }));
  EXPECT_TRUE(Fixture::waitUntil([&] { return f.store->state().processor.rows.get()[0].finishedImportItemsCount == 2; }));

  f.content->hide();
  ASSERT_TRUE(Fixture::waitUntil([&] { return !f.modifier->isRunning(); }));
  // Read after the run has ended, so a message already on its way is not taken for a later one.
  const int seen = f.feature.progress->load();
  // Takes the finished count from 2 back to 0, a change that a relay still running would have to
  // report. The events are then processed to give such a message its chance to arrive.
  f.database.write([](Connection& c) { c.execute("UPDATE importItems SET status = 'notStarted'"); });
  QCoreApplication::processEvents();
  EXPECT_EQ(f.feature.progress->load(), seen) << "hidden: the relay has ended";
  EXPECT_EQ(f.feature.tasks->load(), 1);
}

TEST(ImportingViewModifier, TheChildrensPresentationsShowOverTheContent) {
  Fixture f;
  f.content->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.content.get()));
  f.store->view().send(F::dialog{ImportDialogFeature::importLooksCommand{}});
  ASSERT_TRUE(Fixture::waitUntil([&] { return f.modifier->dialog()->filesPicker()->panel() != nullptr; }));
  EXPECT_TRUE(isOver(f.modifier->dialog()->filesPicker()->panel(), f.content.get()));
  // Dismisses the panel without choosing files. The wait that follows lets the dialog become ready
  // to import again before the next presentation is requested.
  f.modifier->dialog()->filesPicker()->panel()->reject();
  ASSERT_TRUE(Fixture::waitUntil([&] { return f.store->state().dialog->canImport(); }));

  f.store->view().send(F::processor{ImportProcessorFeature::cancelButtonTapped{3}});
  ASSERT_TRUE(Fixture::waitUntil([&] { return f.modifier->processor()->alert() != nullptr; }));
  // The alert is still open when the test ends. With the content among its parents, it is
  // destroyed together with it.
  EXPECT_TRUE(isOver(f.modifier->processor()->alert(), f.content.get()));
}

}  // namespace
}  // namespace pelora
