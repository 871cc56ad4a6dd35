// A side-panel column: a fixed header above content that scrolls vertically
// without visible scroll bars (the wheel and the trackpad scroll it).
//
// Rows collapse and expand all the time, so the column keeps its scroll
// position steady: when the content gets shorter, the position is held
// (the rows on screen stay where they are, even past the new end); 0.2 s
// after the last shrink it glides to the nearest valid position, each 1/60 s
// tick covering 12 % of the remaining distance, and stops once within 0.5.
// Content that grows ends the hold at once. Both timers run on the given
// clock: the live one is driven by a Qt timer, a test clock by
// `runDueTimers` after advancing it.
//
// In full screen the header (or, without one, the first row) sits 10 points
// lower. `occupiedRegion` is what the column really covers (header and rows,
// not the empty space below the last row), so the panel can let clicks
// elsewhere fall through to the photo.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QRegion>
#include <QWidget>

#include "Clocks/Clock.h"

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace pelora {

class ColumnScrollView : public QWidget {
 public:
  struct Padding {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
  };
  static constexpr int fullScreenTopOffset = 10;
  static constexpr double settleDelaySeconds = 0.2;
  static constexpr double settleFactor = 0.12;
  static constexpr double settleTolerance = 0.5;

  // `header` may be null (a column without header). Takes ownership of both.
  ColumnScrollView(Padding contentPadding, QWidget* header, QWidget* content, std::shared_ptr<Clock> clock,
                   QWidget* parent = nullptr);
  ~ColumnScrollView() override;

  // Runs the hold's delayed settle and glide ticks that are due by the
  // clock's now, in order.
  void runDueTimers();

  // Sizes the scrolled content to its wanted height now (a change of the
  // content's layout does it by itself on the next event round).
  void updateContentSize();

  double scrollOffset() const { return offset_; }
  void scrollTo(double offset);
  bool isPositionHeld() const { return held_; }
  int topOffset() const { return topOffset_; }
  int contentHeight() const { return contentHeight_; }
  QScrollArea* scrollArea() const { return scrollArea_; }
  QWidget* header() const { return header_; }
  QWidget* content() const { return content_; }

  // In this widget's coordinates: the header and the visible part of the
  // content down to its last row.
  QRegion occupiedRegion() const;
  void setOnOccupiedChanged(std::function<void()> onChange) { onOccupiedChanged_ = std::move(onChange); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double validOffset() const;
  int viewportHeight() const;
  void applyGeometry();
  void settle(Clock::Instant at);
  void stepSettle();
  void updateTopOffset();
  void watchWindow();
  void armTimer();
  void occupiedChanged();

  Padding padding_;
  std::shared_ptr<Clock> clock_;
  QWidget* headerHolder_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* document_ = nullptr;
  QVBoxLayout* documentLayout_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QTimer* timer_ = nullptr;
  QObject* watchedWindow_ = nullptr;
  std::function<void()> onOccupiedChanged_;

  int contentHeight_ = 0;
  int contentWidth_ = 0;
  int topOffset_ = 0;
  double offset_ = 0;
  bool held_ = false;
  bool settingValue_ = false;
  bool sizeUpdateQueued_ = false;
  std::optional<Clock::Instant> pendingSettle_;
  std::optional<Clock::Instant> nextTick_;
};

}  // namespace pelora
