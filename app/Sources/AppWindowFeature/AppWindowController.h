// The shell of a project window: the window itself (content at least
// 1200 × 600, dark, titled, closable, resizable), its content, its first
// placement on the screen, full screen, and the lightbox window that shows
// the current photos over a whole screen, inside the project window's screen
// or on another display.
#pragma once

#include <cstdint>
#include <optional>

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include "AppWindowFeature/AppWindowFeature.h"
#include "Concurrency/ObservationToken.h"
#include "DocumentArchitecture/Document.h"
#include "FeatureStore/Store.h"
#include "SharedState/Shared.h"

class QScreen;
class QAction;

namespace pelora {

// The number that names a display in a lightbox placement: 32-bit FNV-1a of
// the screen's name followed by its serial number, so it stays the same
// across runs and reconnections. 0 for no screen.
std::uint32_t screenNumber(const QScreen* screen);

// The first window's frame on a screen whose free area is `available`: 80% of
// its width (at least 1200) and 90% of its height (at least 800), centred, and
// never starting left of or above the free area (a screen may lie at negative
// coordinates).
QRectF centeredWindowFrame(const QRectF& available);
// The next window's top-left: 22 px right of and below the previous one,
// back at the free area's top-left when a window of `size` would not lie
// wholly in it (past its right or bottom edge, or on another screen).
QPoint cascadedTopLeft(const QPoint& previous, const QSize& size, const QRect& available);

class AppWindowController : public WindowController {
 public:
  using WindowStore = StoreView<AppWindowFeature::State, AppWindowFeature::Action>;

  // Whether the dock and menu bar would hide while the lightbox covers the
  // screen with the menu bar. Linux desktops have no such switch; the value is
  // kept so the decision stays visible.
  enum class PresentationOptions { none, autoHideDockAndMenuBar };

  AppWindowController();
  ~AppWindowController() override;

  QMainWindow* mainWindow() const { return static_cast<QMainWindow*>(window()); }
  // Hosts `view` as the window's content, replacing an earlier one.
  void setContent(QWidget* view);
  // Gives the window its frame on its screen (see `centeredWindowFrame`); each
  // later window of the process cascades from the one placed before it.
  void centerWindow();

  // Shows `content` in the lightbox window (made hidden and black if there is
  // none) and from then on shows, moves and hides that window as the store's
  // lightbox state says.
  void setLightboxContent(WindowStore store, QWidget* content);
  // Puts the lightbox window over the placement's screen (`fallback` when the
  // placement names no connected display) and in front.
  void showLightbox(const LightboxState::Placement& placement, QScreen* fallback);
  // Moves the lightbox's content into a fresh independent window.
  void resetLightboxWindow();

  // The lightbox window, made (hidden) if there is none yet.
  QWidget* lightboxWindow();
  QWidget* lightboxContent() const { return lightboxContent_.data(); }
  PresentationOptions presentationOptions() const { return presentationOptions_; }

  // The screen a placement shows on: the connected display with its number,
  // else `fallback`.
  static QScreen* lightboxScreen(const LightboxState::Placement& placement, QScreen* fallback);

  // Forgets where the last window was placed (tests place several first windows).
  static void resetCascade();

 protected:
  virtual void windowWillEnterFullScreen();
  virtual void windowDidEnterFullScreen();
  virtual void windowWillExitFullScreen();
  virtual void windowDidExitFullScreen();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeLightboxWindow(QWidget* parent);
  void followLightbox(const LightboxState& lightbox);
  void hideLightbox();
  bool isFullScreen() const;
  void carryMenuActions(bool carry);

  QPointer<QWidget> lightboxWindow_;
  QPointer<QWidget> lightboxContent_;
  std::optional<WindowStore> lightboxStore_;
  ObservationToken lightboxObservation_;
  SharedSubscription lightboxSubscription_;
  // Where the shown lightbox was last put, so a change of anything else
  // (focus, mode, panes) neither moves it nor takes the keys from the window.
  std::optional<std::pair<LightboxState::Placement, QScreen*>> shownAt_;
  PresentationOptions presentationOptions_ = PresentationOptions::none;
  QList<QAction*> carriedActions_;
};

}  // namespace pelora
