// The settings window ("Settings"): one top-level window that hosts the
// settings view over the root store for the whole run. Its content area is
// at least 700 × 450; its frame is kept under "Settings" and comes back at
// the next launch, centred the first time. Every `showWindow` tells the
// store the window is visible, and closing it (which only hides it) that it
// is not; minimising tells nothing.
#pragma once

#include <QWidget>
#include <memory>

#include "FeatureStore/Store.h"
#include "SettingsFeature/SettingsFeature.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {

class SettingsView;

class SettingsWindowController final : public QWidget {
 public:
  using View = StoreView<SettingsFeature::State, SettingsFeature::Action>;
  static constexpr int contentWidth = 700;
  static constexpr int contentHeight = 450;

  // Over the application's settings store.
  explicit SettingsWindowController(View store, WindowFrameStore frames = WindowFrameStore::standard(),
                                    QWidget* parent = nullptr);
  // Over a store of its own, its state made with the settings database as
  // the default database.
  explicit SettingsWindowController(WindowFrameStore frames = WindowFrameStore::standard());
  ~SettingsWindowController() override;

  // Shows the window, brings it forward and sends `windowVisibilityChanged`
  // true, also when it was already on screen.
  void showWindow();

  SettingsView* settingsView() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void saveFrame() const;

  std::unique_ptr<Store<SettingsFeature>> ownStore_;
  View store_;
  WindowFrameStore frames_;
  SettingsView* view_ = nullptr;
  bool restored_ = false;
};

}  // namespace pelora
