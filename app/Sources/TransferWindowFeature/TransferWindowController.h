// The application's one transfer window ("Transfer"), made at launch and
// kept across closes. It hosts the window view over the window feature's
// store and starts the feature's watch of cards and cameras at once, for
// the life of the process (the watch exists to open the hidden window).
// Every `showWindow` tells the feature the window is visible; a close the
// user asks for during a run is refused and asks the feature to confirm,
// and the window closes once the feature has confirmed; it stays above
// other windows while a project is prepared for the transfer.
#pragma once

#include <QWidget>
#include <memory>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "TransferWindowFeature/TransferWindowFeature.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {

class ThumbnailLoader;
class TransferWindowView;

class TransferWindowController final : public QWidget {
 public:
  using View = StoreView<TransferWindowFeature::State, TransferWindowFeature::Action>;
  static constexpr int largeWidth = 700;
  static constexpr int largeHeight = 800;
  static constexpr int minimumWidth = 500;
  static constexpr int minimumHeight = 600;

  // Over the application's store of the window feature.
  explicit TransferWindowController(View store, WindowFrameStore frames = WindowFrameStore::standard(),
                                    QWidget* parent = nullptr, ThumbnailLoader* loader = nullptr);
  // Over a store of its own, with nothing shown.
  explicit TransferWindowController(WindowFrameStore frames = WindowFrameStore::standard());
  ~TransferWindowController() override;

  // Shows the window and brings it forward; tells the feature it is
  // visible, also when it was on screen already.
  void showWindow();
  // Closes the window without asking the feature (the application's close
  // command, and the close the feature confirmed).
  void closeWindow();

  TransferWindowView* windowView() const { return view_; }
  bool isFloatingWhilePreparingProject() const { return isFloating_; }

 protected:
  // The user's close: refused while a run is under way.
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build(ThumbnailLoader* loader);
  void saveFrame() const;
  void floatWhilePreparing(bool preparing);

  std::unique_ptr<Store<TransferWindowFeature>> ownStore_;
  View store_;
  WindowFrameStore frames_;
  TransferWindowView* view_ = nullptr;
  bool isFloating_ = false;
  bool closingWithoutAsking_ = false;
  bool restored_ = false;
  StoreTask watch_;
  ObservationToken closeObservation_;
  ObservationToken floatObservation_;
};

}  // namespace pelora
