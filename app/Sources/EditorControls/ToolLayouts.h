// The containers every editor panel is built from, giving all panels one
// vertical rhythm: a tools stack holds an editor's groups (30 apart), a group
// box a titled group, a controls stack the rows of a group (10 apart), and a
// control spacer one more gap between two rows. They draw nothing but the
// header of a group box: its title in 11-px medium upper case, secondary.
#pragma once

#include <QWidget>
#include <vector>

class QLabel;

namespace pelora {

class ToolsStack final : public QWidget {
 public:
  static constexpr int spacing = 30;
  explicit ToolsStack(const std::vector<QWidget*>& content, QWidget* parent = nullptr);
};

class ControlsStack final : public QWidget {
 public:
  static constexpr int spacing = 10;
  explicit ControlsStack(const std::vector<QWidget*>& content, QWidget* parent = nullptr);
};

// An empty row of no height that a stack still spaces like any other.
class ControlSpacer final : public QWidget {
 public:
  explicit ControlSpacer(QWidget* parent = nullptr);
};

class ControlsGroupBox final : public QWidget {
 public:
  static constexpr int headerSpacing = 16;
  static constexpr int tightHeaderSpacing = 8;
  static constexpr qreal headerFontSize = 11;

  // A header is made when a label or a trailing widget is given (an empty
  // text included); absent ones are null.
  ControlsGroupBox(bool tightenHeaderSpacing, QWidget* label, QWidget* trailing,
                   const std::vector<QWidget*>& controls, QWidget* parent = nullptr);
  ControlsGroupBox(bool tightenHeaderSpacing, QWidget* label, const std::vector<QWidget*>& controls,
                   QWidget* parent = nullptr);
  explicit ControlsGroupBox(const std::vector<QWidget*>& controls, QWidget* parent = nullptr);

  // None without a header.
  QWidget* header() const { return header_; }
  QWidget* label() const { return label_; }
  QWidget* trailing() const { return trailing_; }
  ControlsStack* controls() const { return controls_; }

 private:
  QWidget* header_ = nullptr;
  QWidget* label_ = nullptr;
  QWidget* trailing_ = nullptr;
  ControlsStack* controls_;
};

}  // namespace pelora
