/*
 * Wraps the flow's root view in a fixed, dark top-level window and decides which close requests
 * count. The constructor builds and centres the window and watches for the application's quit;
 * closeEvent combines the event's origin with that flag.
 */
#include "OnboardingFeatureViews/OnboardingWindowController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

// CustomizeWindowHint drops the platform's default title bar controls, so only the title bar asked
// for here remains.
OnboardingWindowController::OnboardingWindowController(View store, OpenURLAction openURL, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Onboarding"));
  setWindowTitle(QString());
  environment::setColorScheme(this, ColorScheme::dark);
  setFixedSize(contentSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  root_ = new OnboardingView(std::move(store), std::move(openURL), this);
  root_->setMinimumSize(contentSize);
  layout->addWidget(root_);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    // On an available area of 1920 × 1040 at the origin the centre is (959, 519), so the window
    // goes to (559, 219). Without a primary screen the platform places it.
    move(available.center() - QPoint(contentSize.width() / 2, contentSize.height() / 2));
  }
  // Set once and not reset, so from here on a spontaneous close is accepted too.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { quitting_ = true; });
}

void OnboardingWindowController::closeEvent(QCloseEvent* event) {
  // A close from the window manager (spontaneous) would leave the flow
  // half done; the shell's own close and the application's quit go through.
  if (event->spontaneous() && !quitting_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace pelora
