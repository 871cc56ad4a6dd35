#include "ProjectFeatureViews/ProjectView.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "AppCommand/KeyboardLayoutModel.h"
#include "AppWindowFeature/AppWindowFeature.h"
#include "AppWindowFeature/AppWindowView.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportFeature/ExportShareDelegate.h"
#include "ExportFeatureViews/ExportViewModifier.h"
#include "FeatureStore/IndirectScope.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/ViewTask.h"
#include "GlobalKeyPress/GlobalKeyPress.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ImportingFeatureViews/ImportingViewModifier.h"
#include "IssueReporting/IssueReporting.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectFeature/ProjectKeys/ProjectKeys.h"
#include "ProjectFeatureViews/Primary/PrimaryViews.h"
#include "ProjectFeatureViews/ToastViews.h"
#include "ProjectFeatureViews/WindowServicesViews.h"
#include "SQLiteUndoQt/UndoManagerHook.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelView.h"
#include "UndoManager/UndoManager.h"

namespace pelora {

namespace {

// The toast stack keeps this much of the window's top clear.
constexpr int kToastsTopPadding = 20;

using F = ProjectFeature;

std::unique_ptr<ExportShareDelegate> makeShareDelegate(const ProjectView::View& store) {
  const F::State& state = store.state();
  return std::make_unique<ExportShareDelegate>(
      scopeIndirect(store, &F::State::export_, &F::export_::action), state.workingSet.reader(),
      state.navSession.map([](const NavSession& session) { return session.workingSetScope(); }),
      state.dependencies);
}

}  // namespace

ProjectView::ProjectView(View store, QWidget* parent, std::shared_ptr<UndoManager> undoManager)
    : QWidget(parent),
      store_(std::move(store)),
      shareDelegate_(makeShareDelegate(store_)),
      undoManager_(undoManager ? std::move(undoManager) : std::make_shared<UndoManager>()) {
  setObjectName("ProjectView");
  const auto primary = scopeIndirect(store_, &F::State::primary, &F::primary::action);
  const auto window = scopeIndirect(store_, &F::State::appWindowFeature, &F::appWindowFeature::action);

  AppWindowRootView::Panes panes{
      new ProjectSidebarView(store_),
      new PrimaryContentView(primary, window),
      new PrimaryInspectorView(primary),
      new ToolbarPanelView(scopeIndirect(store_, &F::State::toolbarPanel, &F::toolbarPanel::action)),
  };
  auto* root = new AppWindowRootView(panes, window, shareDelegate_.get());
  frame_ = new AppWindowView(root, new PrimaryStageView(primary, window), window, this);
  // The stage's canvas colour fills all of it.
  frame_->stage()->setContentIsOpaque(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);

  // Above every pane, the stage included; laid out by hand so it can overlap.
  toasts_ = new ToastsView(store_.scope(&F::State::toasts, &F::toasts::action), this);
  toasts_->raise();

  importing_ = new ImportingViewModifier(scopeIndirect(store_, &F::State::importing, &F::importing::action), this);
  exporting_ = new ExportViewModifier(scopeIndirect(store_, &F::State::export_, &F::export_::action), this);
  alertHost_ = makeAlertHost(store_, &F::State::alert, &F::alert::action, this);

  auto* undoHook = new UndoManagerHook(this, [store = store_](std::shared_ptr<UndoManager> manager) {
    return store.send(F::undoManager{UndoManagingAction{UndoManagingAction::set{std::move(manager)}}});
  });
  undoHook->setUndoManager(undoManager_);
  setUndoManager(this, undoManager_);
  task_ = attachTask(this, store_, F::Action{F::task{}});
  observeKeyboardLayout(this);
  onGlobalKeyPress(
      this, [store = store_](const GlobalKeyPress& press) { return handleProjectKeyPress(press, store); },
      [](EventModifiers, bool) {});
}

namespace {

// A step that fails is gone from its stack; the menu item must not take the
// event loop down with it. The window's own steps: whichever window is in
// front, this one asked.
void performUndoStep(const std::shared_ptr<UndoManager>& manager, bool isUndo) {
  if (!manager || !(isUndo ? manager->canUndo() : manager->canRedo())) return;
  try {
    isUndo ? manager->undo() : manager->redo();
  } catch (const std::exception& error) {
    reportIssue(std::string(isUndo ? "Undo" : "Redo") + " failed: " + error.what());
  }
}

}  // namespace

QWidget* ProjectView::alertBox() const { return alertHost_->widget(); }
const ExportShareDelegate& ProjectView::shareDelegate() const { return *shareDelegate_; }

void ProjectView::undo() { performUndoStep(undoManager_, true); }
void ProjectView::redo() { performUndoStep(undoManager_, false); }

// The alert's box goes before the store views it reads.
ProjectView::~ProjectView() { alertHost_.reset(); }

void ProjectView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  toasts_->setGeometry(rect().adjusted(0, kToastsTopPadding, 0, 0));
}

ProjectLightboxView::ProjectLightboxView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ProjectLightboxView");
  lightbox_ = new PrimaryLightboxView(scopeIndirect(store_, &ProjectFeature::State::primary, &ProjectFeature::primary::action),
                                      scopeIndirect(store_, &ProjectFeature::State::appWindowFeature,
                                                   &ProjectFeature::appWindowFeature::action),
                                      this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lightbox_);
}

}  // namespace pelora

// The meta-object code of the class compiles here, where its header is
// already parsed, rather than in a unit of its own that parses it again.
#include "moc_ProjectView.cpp"
