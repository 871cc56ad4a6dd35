/*
 * Places the settings view in a window and records where that window stands. Both constructors end
 * in build, which lays out the view, restores or centres the frame and only then lets saveFrame
 * write. After that, moves and resizes of the visible window and its closing store the geometry,
 * while showing and closing are reported to the store.
 */
#include "SettingsFeatureViews/SettingsWindowController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "Database/DefaultDatabase.h"
#include "SettingsFeatureViews/SettingsView.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

constexpr const char* kFrameName = "Settings";

std::unique_ptr<Store<SettingsFeature>> makeOwnStore() {
  // The same scope serves twice: around the making of the initial state and as an argument to the
  // store, so both are given the settings database under the default key.
  auto settingsScope = [](DependencyValues& values) {
    values.set<DefaultDatabaseKey>(values.get<SettingsDatabaseKey>());
  };
  return std::make_unique<Store<SettingsFeature>>(withDependencies(settingsScope, [] { return SettingsFeature::State(); }),
                                                  SettingsFeature{}, settingsScope);
}

}  // namespace

SettingsWindowController::SettingsWindowController(View store, WindowFrameStore frames, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)), frames_(std::move(frames)) {
  build();
}

// ownStore_ is declared before store_, so the store exists when its view is taken.
SettingsWindowController::SettingsWindowController(WindowFrameStore frames)
    : QWidget(nullptr, Qt::Window), ownStore_(makeOwnStore()), store_(ownStore_->view()), frames_(std::move(frames)) {
  build();
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::build() {
  setObjectName(QString::fromLatin1(kFrameName));
  setWindowTitle(QStringLiteral("Settings"));
  // No full-screen entry: the window offers maximising and minimising only.
  setWindowFlag(Qt::WindowFullscreenButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new SettingsView(store_, this);
  view_->setMinimumSize(contentWidth, contentHeight);
  layout->addWidget(view_);
  resize(contentWidth, contentHeight);

  // A saved frame counts only while some screen still shows part of it.
  const auto frame = frames_.frame(kFrameName);
  const auto onScreen = [](const QRect& rect) {
    for (const QScreen* screen : QGuiApplication::screens())
      if (screen->availableGeometry().intersects(rect)) return true;
    return false;
  };
  // A frame at x 2000, left from a second screen, is dropped when only one screen 1920 wide
  // remains.
  if (frame && onScreen(QRect(frame->x, frame->y, frame->width, frame->height))) {
    setGeometry(frame->x, frame->y, frame->width, frame->height);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // On an area of 1920 × 1040 at the origin the centre is (959, 519), so a 700 × 450 window goes
    // to (609, 294).
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  restored_ = true;
}

void SettingsWindowController::showWindow() {
  show();
  raise();
  activateWindow();
  store_.send(SettingsFeature::windowVisibilityChanged{true});
}

void SettingsWindowController::closeEvent(QCloseEvent* event) {
  saveFrame();
  // The window only hides: its view tree and the store stay. The close is
  // taken, so that closing it as the last window quits the application.
  QWidget::closeEvent(event);
  store_.send(SettingsFeature::windowVisibilityChanged{false});
}

// Clearing the flag raises another state change, which no longer carries it and ends there; other
// flags, such as maximised, stay.
void SettingsWindowController::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Full screen has no meaning for this window: it returns to its frame.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowFullScreen))
    setWindowState(windowState() & ~Qt::WindowFullScreen);
}

void SettingsWindowController::saveFrame() const {
  if (!restored_) return;
  // geometry() leaves out the title bar and borders, as setGeometry in build does, so the window
  // does not creep from launch to launch.
  const QRect g = geometry();
  frames_.save(kFrameName, WindowFrame{g.x(), g.y(), g.width(), g.height()});
}

void SettingsWindowController::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (isVisible()) saveFrame();
}

void SettingsWindowController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) saveFrame();
}

}  // namespace pelora
