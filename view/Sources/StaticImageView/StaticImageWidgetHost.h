// A widget that shows one StaticImageWidget on its own (a single picture, or
// a test): it reports its size and device pixel ratio to the view, with no
// window scale while hidden, and paints it. It lays the view out only while
// shown.
#pragma once

#include <memory>

#include <QWidget>

#include "StaticImageView/StaticImageWidget.h"

namespace pelora {

class StaticImageWidgetHost : public QWidget {
 public:
  explicit StaticImageWidgetHost(std::shared_ptr<StaticImageWidgetBase> view, QWidget* parent = nullptr);
  ~StaticImageWidgetHost() override;

  const std::shared_ptr<StaticImageWidgetBase>& view() const { return view_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::shared_ptr<StaticImageWidgetBase> view_;
};

}  // namespace pelora
