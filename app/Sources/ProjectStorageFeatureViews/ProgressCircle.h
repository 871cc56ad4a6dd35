// A circular progress indicator: a ring filled clockwise from the top to the
// fraction done, or, without a fraction, a turning arc.
#pragma once

#include <optional>

#include <QTimer>
#include <QWidget>

namespace pelora {

class ProgressCircle : public QWidget {
 public:
  explicit ProgressCircle(QWidget* parent = nullptr);

  // A fraction from 0 to 1 (clamped); none for an indeterminate spinner.
  void setFraction(std::optional<double> fraction);
  std::optional<double> fraction() const { return fraction_; }

  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> fraction_;
  int phase_ = 0;
  QTimer timer_;
};

}  // namespace pelora
