// The primary area's views, offscreen, over a store whose reducer records
// what the views send: the layers each mode shows, the canvas colour behind
// the content, stage and lightbox, the inspector's pinned export selector,
// the scopes' requests, the start-up task and the destination sheet.
// The project fixture reaches the undo stack, whose `emit` member Qt's macro
// would rename: it comes before every Qt header.
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AppWindowFeature/AppWindowView.h"
#include "DevelopEdits.h"
#include "ExportFeatureViews/ExportSelectorView.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PasteConfigFeatureViews/PasteConfigEditorSheetView.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayTesting.h"
#include "PhotoEditorFeatureViews/PhotoEditorPanelView.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFeatureViews/Primary/ManyPhotoView.h"
#include "ProjectFeatureViews/Primary/ModeViews.h"
#include "ProjectFeatureViews/Primary/PrimaryViews.h"
#include "ScopesFeature/ScopesModel.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

using P = PrimaryFeature;
using Caching = RenderConfig::CachingMode;

// Stands in for the area's reducer: records every action, applies the
// test's change of state on `zoomInCommand`, and runs `task` as work that
// lasts until cancelled, counting starts and ends.
struct Recorder {
  using State = P::State;
  using Action = P::Action;
  struct Work {
    std::mutex mutex;
    std::condition_variable_any changed;
    int started = 0;
    int ended = 0;
  };
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  std::shared_ptr<Work> work = std::make_shared<Work>();

  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (std::holds_alternative<P::zoomInCommand>(action) && *change) (*change)(state);
    if (std::holds_alternative<P::task>(action)) {
      auto work = this->work;
      {
        std::lock_guard lock(work->mutex);
        ++work->started;
      }
      return Effect<Action>::run([work](Send<Action>, std::stop_token stop) {
        std::unique_lock lock(work->mutex);
        work->changed.wait(lock, stop, [] { return false; });
        ++work->ended;
        work->changed.notify_all();
      });
    }
    return {};
  }
};

class PrimaryViewsTest : public ::testing::Test {
 protected:
  PrimaryViewsTest() : queue(std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) {
    viewtests::application();
    render = std::make_shared<testing::ScriptedRenderService>();
    // Nothing to measure: the scopes publish "no result" at once.
    render->render = [](double, const RenderConfig&) { return std::optional<DisplayRenderResponse>(); };
    scopes = withDependencies(
        [&](DependencyValues& values) { values.set<PhotoRenderingClient>(testing::ScriptedRenderService::client(render)); },
        [] { return ScopesModel::make(); });
    P::State state;
    state.scopesModel = scopes;
    store = std::make_unique<Store<Recorder>>(std::move(state), recorder);
  }
  ~PrimaryViewsTest() override {
    widgets.clear();
    settle();
  }

  PrimaryStoreView view() const { return store->view(); }
  AppWindowStoreView windowView() {
    if (!window) window = std::make_unique<Store<AppWindowFeature>>(AppWindowFeature::State());
    return window->view();
  }
  template <class W>
  W* own(W* widget, QSize size) {
    widget->resize(size);
    widgets.emplace_back(widget);
    widget->show();
    settle();
    return widget;
  }
  void apply(std::function<void(P::State&)> change) {
    *recorder.change = std::move(change);
    store->send(P::zoomInCommand{});
    settle();
  }
  // Runs the main queue (shared writes' passes, the scopes' publications)
  // and Qt's events until both are quiet.
  void settle() {
    for (int round = 0; round < 20; ++round) {
      QCoreApplication::processEvents();
      if (!queue || queue->pendingCount() == 0) {
        if (!scopes || !scopes->isComputing()) return;
        if (queue) queue->waitForPending(std::chrono::seconds(5));
      }
      if (queue) queue->run();
    }
  }
  void setMode(ProjectMode mode) {
    store->state().navSession.withLock([&](NavSession& s) { s = NavSession(mode); });
    settle();
  }
  int started() {
    std::lock_guard lock(recorder.work->mutex);
    return recorder.work->started;
  }
  bool waitForEnds(int count) {
    std::unique_lock lock(recorder.work->mutex);
    return recorder.work->changed.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return recorder.work->ended >= count; });
  }
  std::size_t renders() { return render->resolvedCalls().size(); }

  std::shared_ptr<TestScheduler> queue;
  std::shared_ptr<testing::ScriptedRenderService> render;
  std::shared_ptr<ScopesModel> scopes;
  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<Store<AppWindowFeature>> window;
  std::vector<std::unique_ptr<QWidget>> widgets;
};

// A grab of `widget` when PELORA_GRAB_DIR is set, to look at.
void saveGrab(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("PELORA_GRAB_DIR");
  if (!dir.isEmpty()) widget->grab().save(QDir(dir).filePath(name + ".png"));
}

// --- Content

TEST_F(PrimaryViewsTest, EachModeShowsItsLayerAndASwitchKeepsBoth) {
  auto* content = own(new PrimaryContentView(view(), windowView()), QSize(800, 500));
  QWidget* grid = content->manyPhotoView();
  QWidget* editors = content->photoEditorsView();
  ASSERT_TRUE(grid && editors);
  EXPECT_EQ(content->frame()->content(), content->background());
  struct Case {
    ProjectMode mode;
    bool grid, editors;
  };
  for (const Case& c : {Case{ProjectMode::grid, true, false}, Case{ProjectMode::single, false, true},
                        Case{ProjectMode::crop, false, true}, Case{ProjectMode::develop, false, false},
                        Case{ProjectMode::grid, true, false}}) {
    setMode(c.mode);
    EXPECT_EQ(!isViewTransparent(grid), c.grid) << static_cast<int>(c.mode);
    EXPECT_EQ(!isViewTransparent(editors), c.editors) << static_cast<int>(c.mode);
    // Never torn down and never hidden: a hidden layer keeps its work and state.
    EXPECT_EQ(content->manyPhotoView(), grid);
    EXPECT_EQ(content->photoEditorsView(), editors);
    EXPECT_TRUE(grid->isVisible() && editors->isVisible());
    EXPECT_EQ(grid->geometry(), content->background()->content()->rect());
    saveGrab(content, QString("content-%1").arg(static_cast<int>(c.mode)));
    if (c.mode == ProjectMode::develop) {
      // Only the canvas colour, the grid's filter bar along the bottom included.
      const QImage shown = content->background()->grab().toImage();
      const QRgb canvas = color(store->state().canvasColorPicker.currentColor.get()).rgba();
      for (QPoint at : {QPoint(shown.width() / 2, shown.height() / 2), QPoint(shown.width() / 2, shown.height() - 12)})
        EXPECT_EQ(shown.pixel(at), canvas) << at.x() << "," << at.y();
    }
  }
  // The editors' layer lies above the grid's.
  const auto layers = grid->parentWidget()->children();
  EXPECT_GT(layers.indexOf(editors), layers.indexOf(grid));
}

// The content's fill sits 1 px up, leaving its bottom row to the frame; the
// stage's and the lightbox's fill everything. A colour change reaches all.
TEST_F(PrimaryViewsTest, TheCanvasColourFillsContentStageAndLightbox) {
  setMode(ProjectMode::develop);
  auto* content = own(new PrimaryContentView(view(), windowView()), QSize(400, 300));
  auto* stage = own(new PrimaryStageView(view(), windowView()), QSize(400, 300));
  auto* lightbox = own(new PrimaryLightboxView(view(), windowView()), QSize(400, 300));
  const std::vector<std::pair<BackgroundColorViewModifier*, bool>> backgrounds{
      {content->background(), true}, {stage->background(), false}, {lightbox->background(), false}};
  for (CanvasColor colour : {CanvasColor::black, CanvasColor::white, CanvasColor::darkGray}) {
    store->state().canvasColorPicker.currentColor.set(colour);
    settle();
    for (const auto& [background, offset] : backgrounds) {
      EXPECT_EQ(background->offsetWindowEdge(), offset);
      EXPECT_EQ(background->fillColor(), colour);
      // The fill alone, without what the content draws over it.
      QImage fill(background->size(), QImage::Format_ARGB32_Premultiplied);
      fill.fill(Qt::transparent);
      background->fillView()->render(&fill, QPoint(), QRegion(), QWidget::RenderFlags());
      const QRgb expected = color(colour).rgba();
      EXPECT_EQ(fill.pixel(200, 0), expected);
      EXPECT_EQ(fill.pixel(200, 298), expected);
      EXPECT_EQ(fill.pixel(200, 299) == expected, !offset) << background->parentWidget()->objectName().toStdString();
    }
  }
  saveGrab(content, "content-develop-dark");
  saveGrab(stage, "stage-dark");
  saveGrab(lightbox, "lightbox-dark");
}

// While the stage shows, its canvas hides the panes beneath it, so a repaint
// of what lies on the stage leaves them out. At opacity 0 it must not claim
// to: Qt would leave holes where the panes are.
TEST_F(PrimaryViewsTest, TheStageCanvasCoversThePanesOnlyInTheDevelopLayout) {
  struct Pane final : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  };
  auto* frame = own(new QWidget, QSize(400, 300));
  auto* pane = new Pane;
  auto* primaryStage = new PrimaryStageView(view(), windowView());
  auto* stage = new AppWindowStageView(windowView(), primaryStage);
  stage->setContentIsOpaque(true);
  auto* layers = new QStackedLayout(frame);
  layers->setStackingMode(QStackedLayout::StackAll);
  layers->addWidget(pane);
  layers->addWidget(stage);
  layers->setCurrentWidget(stage);
  settle();
  for (const auto& [mode, covers] :
       {std::pair{ProjectMode::grid, false}, std::pair{ProjectMode::develop, true}, std::pair{ProjectMode::single, false},
        std::pair{ProjectMode::develop, true}, std::pair{ProjectMode::grid, false}}) {
    window->state().navSession.withLock([&](NavSession& s) { s = NavSession(mode); });
    settle();
    EXPECT_EQ(stage->isVisible() && !isViewTransparent(stage), covers) << static_cast<int>(mode);
    pane->paints = 0;
    primaryStage->photoEditorsView()->update();
    settle();
    EXPECT_EQ(pane->paints == 0, covers) << static_cast<int>(mode);
  }
}

TEST_F(PrimaryViewsTest, HidingTheContentEndsItsTaskAndShowingStartsItAgain) {
  auto* content = own(new PrimaryContentView(view(), windowView()), QSize(400, 300));
  EXPECT_EQ(started(), 1);
  EXPECT_TRUE(content->task()->isRunning());
  content->hide();
  EXPECT_TRUE(waitForEnds(1));
  EXPECT_FALSE(content->scopesRenderView()->isFollowing());
  content->show();
  settle();
  EXPECT_EQ(started(), 2);
  EXPECT_TRUE(content->scopesRenderView()->isFollowing());
  widgets.clear();
  EXPECT_TRUE(waitForEnds(2));
}

TEST_F(PrimaryViewsTest, TheDestinationIsAWindowModalSheetAndClosingItDismisses) {
  auto* content = own(new PrimaryContentView(view(), windowView()), QSize(400, 300));
  EXPECT_EQ(content->sheet(), nullptr);
  apply([](P::State& s) { s.destination = P::Destination::State(PasteConfigEditorFeature::State()); });
  QDialog* sheet = content->sheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->parentWidget(), content->window());
  // The two group headers over their seven and two rows.
  EXPECT_EQ(sheet->findChildren<QCheckBox*>().size(), 11u);
  saveGrab(sheet, "paste-config-sheet");
  recorder.sent->clear();
  sheet->reject();
  settle();
  ASSERT_EQ(recorder.sent->size(), 1u);
  const auto* dismissal = std::get_if<P::destination>(&recorder.sent->front());
  ASSERT_TRUE(dismissal);
  EXPECT_TRUE(dismissal->action.isDismiss());
}

// --- Inspector

TEST_F(PrimaryViewsTest, TheExportSelectorStaysAtTheBottomWhileThePanelScrolls) {
  auto* inspector = own(new PrimaryInspectorView(view()), QSize(280, 400));
  QScrollArea* scroll = inspector->scrollArea();
  QScrollBar* bar = scroll->verticalScrollBar();
  EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  ASSERT_GT(bar->maximum(), 0) << "the panel must be taller than the inspector here";
  auto selectorRect = [&] {
    QWidget* selector = inspector->exportSelectorView();
    return QRect(selector->mapTo(inspector, QPoint()), selector->size());
  };
  const QRect atTop = selectorRect();
  EXPECT_EQ(atTop.bottom(), 400 - 1 - 13);
  EXPECT_EQ(atTop.left(), 10);
  EXPECT_EQ(atTop.right(), 280 - 1 - 12);
  // The scrolled panel ends above the selector's padding.
  EXPECT_EQ(scroll->geometry().bottom(), atTop.top() - 10 - 1);
  const QPoint panelAtTop = inspector->panelView()->mapTo(inspector, QPoint());
  EXPECT_EQ(panelAtTop, QPoint(10, 0));
  bar->setValue(bar->maximum());
  settle();
  EXPECT_EQ(selectorRect(), atTop);
  EXPECT_EQ(inspector->panelView()->mapTo(inspector, QPoint()), panelAtTop - QPoint(0, bar->maximum()));
  saveGrab(inspector, "inspector-scrolled");
  bar->setValue(0);
  saveGrab(inspector, "inspector");
}

// --- Scopes

class ScopesRequests : public PrimaryViewsTest {
 protected:
  ScopesRequests() {
    const BalanceContext context = BalanceContext::libRAW(5000, 10);
    photo = testing::rawPhoto(3);
    photo.balanceComponent = {context, BalanceValues::defaultValue(context)};
    edited = photo;
    edited.balanceComponent.values->exposure.value = 1;
    plain = makeRenderConfig(Caching::minimum, photo, true, false);
    auditioned = makeRenderConfig(Caching::minimum, photo, true, true);
    live = makeRenderConfig(Caching::minimum, edited, true, false);
  }
  void showPrimary(std::optional<ResolvedPhoto> primary) {
    apply([primary](P::State& s) { s.primaryPhoto = SharedFetch<std::optional<ResolvedPhoto>>(primary); });
  }
  // The current editor developing `photo`, its edits as they read now.
  DetailEditorFeature::State& developing(P::State& s) {
    if (!s.photoEditors->current) {
      project.run([&] {
        PhotoEditorFeature::State editor;
        editor.editableItem = SharedFetch<std::optional<ResolvedPhoto>>(std::optional<ResolvedPhoto>(photo));
        editor.navSession = Shared<NavSession>(NavSession(ProjectMode::develop));
        editor.presentEditorForMode();
        tracker = editor.detailEditor->interactionTracker;
        s.photoEditors->current = std::move(editor);
      });
    }
    return *s.photoEditors->current->detailEditor;
  }
  // A slider of the develop editor held with the edits of `edits`.
  void drag(const ResolvedPhoto& edits) {
    apply([this, edits](P::State& s) {
      DetailEditorFeature::State& editor = developing(s);
      editor.interactionTracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); });
      viewtests::holdEdits(editor, edits);
    });
  }
  // The slider let go, its edit still to be committed or not.
  void release(bool uncommitted) {
    apply([this, uncommitted](P::State& s) {
      DetailEditorFeature::State& editor = developing(s);
      editor.interactionTracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); });
      if (uncommitted)
        viewtests::holdEdits(editor, edited);
      else
        viewtests::holdLastCommittedEdits(editor);
    });
  }
  ScopesRenderView* show() {
    auto* content = own(new PrimaryContentView(view(), windowView()), QSize(300, 200));
    return content->scopesRenderView();
  }

  ~ScopesRequests() override {
    // The register outlives the test: no drag may stay on it.
    tracker.withLock([](InteractionTracker& t) { t.active.clear(); });
  }

  testing::ProjectFixture project;
  Shared<InteractionTracker> tracker{InteractionTracker()};
  ResolvedPhoto photo, edited;
  std::optional<RenderConfig> plain, auditioned, live;
};

TEST_F(ScopesRequests, NoPrimaryPhotoAndNoLiveRequestAskForNone) {
  ASSERT_TRUE(plain && auditioned && live && *plain != *live);
  show();
  EXPECT_EQ(scopes->requested(), std::nullopt);
  EXPECT_EQ(renders(), 0u);
  showPrimary(photo);
  EXPECT_EQ(scopes->requested(), plain);
  showPrimary(std::nullopt);
  EXPECT_EQ(scopes->requested(), std::nullopt);
}

TEST_F(ScopesRequests, AnAuditionAsksForTheAuditionedPhotoAndItsEndForThePlainOne) {
  showPrimary(photo);
  auto* scopesView = show();
  EXPECT_EQ(scopes->requested(), plain);
  drag(edited);
  EXPECT_EQ(scopesView->heldLive(), live);
  store->state().audition.set(Audition{Audition::Trigger::hold});
  settle();
  EXPECT_EQ(scopes->requested(), live);  // a live request still wins
  release(false);
  EXPECT_EQ(scopes->requested(), auditioned);
  EXPECT_EQ(auditioned->pipelineDescriptor, PipelineDescriptor::libRAW2499());

  drag(edited);
  release(true);
  EXPECT_EQ(scopesView->heldLive(), live);
  store->state().audition.set(std::nullopt);
  settle();
  EXPECT_EQ(scopesView->heldLive(), std::nullopt);
  EXPECT_EQ(scopes->requested(), plain);
}

// A slider released before its commit: the last live rendering stays until
// the committed edit changes the primary photo's request.
TEST_F(ScopesRequests, AnUncommittedEditKeepsTheLastLiveRequestUntilThePrimaryChanges) {
  showPrimary(photo);
  auto* scopesView = show();
  drag(edited);
  EXPECT_EQ(scopes->requested(), live);
  release(true);
  EXPECT_EQ(scopesView->heldLive(), live);
  EXPECT_EQ(scopes->requested(), live);
  showPrimary(edited);
  EXPECT_EQ(scopesView->heldLive(), std::nullopt);
  EXPECT_EQ(scopes->requested(), live);  // the committed photo's request
  EXPECT_EQ(makeRenderConfig(Caching::minimum, edited, true, false), live);
}

TEST_F(ScopesRequests, ALiveRequestEndingWithNothingToCommitFallsBackAtOnce) {
  showPrimary(photo);
  auto* scopesView = show();
  drag(edited);
  release(false);
  EXPECT_EQ(scopesView->heldLive(), std::nullopt);
  EXPECT_EQ(scopes->requested(), plain);
}

TEST_F(ScopesRequests, AnEqualRequestStartsNothingAndHidingDropsTheHeldRequest) {
  showPrimary(photo);
  auto* scopesView = show();
  EXPECT_EQ(renders(), 1u);
  drag(photo);  // live, but the same request as the primary photo's
  EXPECT_EQ(scopesView->heldLive(), plain);
  EXPECT_EQ(renders(), 1u);
  drag(edited);
  EXPECT_EQ(renders(), 2u);

  scopesView->window()->hide();
  EXPECT_EQ(scopesView->heldLive(), std::nullopt);
  EXPECT_FALSE(scopesView->isFollowing());
  scopesView->window()->show();
  settle();
  EXPECT_TRUE(scopesView->isFollowing());
  EXPECT_EQ(scopesView->heldLive(), std::nullopt);  // shown afresh: nothing held
  EXPECT_EQ(scopes->requested(), live);
}

}  // namespace
}  // namespace pelora
