// The shell of a project window: the window itself (content at least
// 1200 × 600, dark, titled, closable, resizable), its root view, its first
// placement on the screen, full screen, and the window its lightbox can be
// shown in.
#pragma once

#include <optional>

#include <QMainWindow>
#include <QPointer>

#include "AppWindowFeature/AppWindowFeature.h"
#include "DocumentArchitecture/Document.h"
#include "FeatureStore/Store.h"

namespace pelora {

class AppWindowController : public WindowController {
 public:
  AppWindowController();

  QMainWindow* mainWindow() const { return static_cast<QMainWindow*>(window()); }
  // Hosts `view` as the window's content.
  void setRootView(QWidget* view);
  // 80% of the screen's width (at least 1200) and 90% of its height (at
  // least 800), centred.
  void placeInitialFrame();

  // Makes the lightbox window if there is none (hidden, black) and shows
  // `content` centred on it, replacing what it showed; `store` is the
  // window feature's, which places and shows the lightbox window.
  void installLightbox(StoreView<AppWindowFeature::State, AppWindowFeature::Action> store, QWidget* content);
  QWidget* lightboxWindow() const { return lightboxWindow_.data(); }

 protected:
  virtual void windowDidEnterFullScreen() {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> lightboxWindow_;
  QPointer<QWidget> lightboxContent_;
  std::optional<StoreView<AppWindowFeature::State, AppWindowFeature::Action>> lightboxStore_;
};

}  // namespace pelora
