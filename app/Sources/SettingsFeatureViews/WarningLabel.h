// A one-line warning: the warning triangle and the text, both in warning
// orange, 5 points apart on the text's first line.
#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace pelora {

class WarningLabel final : public QWidget {
 public:
  explicit WarningLabel(const std::string& text, QWidget* parent = nullptr);
  void setText(const std::string& text);
  QLabel* label() const { return label_; }

 private:
  QLabel* label_;
};

}  // namespace pelora
