// The frame every step of the first-run flow shares: a column at most 500
// wide, padded by 20 and filling the height, centred in the window, over a
// bottom bar padded by 20 at the large control size. Return presses the
// page's default button while it is enabled, Escape its cancel button.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace pelora {

class OnboardingStepPage : public QWidget {
 public:
  explicit OnboardingStepPage(QWidget* parent = nullptr);

  // Where the step puts its content, top to bottom.
  QVBoxLayout* column() const { return column_; }
  QWidget* columnWidget() const { return columnWidget_; }
  // The bottom bar, left to right.
  QHBoxLayout* bar() const { return bar_; }
  // A bar button: the large control size, no default of its own.
  QPushButton* addBarButton(const QString& title);

  void setDefaultButton(QPushButton* button) { defaultButton_ = button; }
  void setCancelButton(QPushButton* button) { cancelButton_ = button; }
  QPushButton* defaultButton() const { return defaultButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* columnWidget_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QHBoxLayout* bar_ = nullptr;
  QPointer<QPushButton> defaultButton_;
  QPointer<QPushButton> cancelButton_;
};

}  // namespace pelora
