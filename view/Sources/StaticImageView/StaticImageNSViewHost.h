// A widget that shows one StaticImageNSView on its own (a single picture, or
// a test): it reports its size and device pixel ratio to the view, with no
// window scale while hidden, and paints it. It lays the view out only while
// shown.
#pragma once

#include <memory>

#include <QWidget>

#include "StaticImageView/StaticImageNSView.h"

namespace pelora {

class StaticImageNSViewHost : public QWidget {
 public:
  explicit StaticImageNSViewHost(std::shared_ptr<StaticImageNSViewBase> view, QWidget* parent = nullptr);
  ~StaticImageNSViewHost() override;

  const std::shared_ptr<StaticImageNSViewBase>& view() const { return view_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::shared_ptr<StaticImageNSViewBase> view_;
};

}  // namespace pelora
