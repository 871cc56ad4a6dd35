// The small stateless pieces the rows put in their chicklets: the titles of
// the input and formation rows and the note of a formation that cannot
// apply; the chevron square of the row pickers; the expand, compress and
// drag icons at the chicklet font size; and the key caps beside a look.
//
//   input title      LibRaw "RAW: Pelora", system RAW "RAW: Apple", display "JPG Image"
//   formation title  "Formation: Pelora 2499" / "Formation: Custom LUT", after a warning
//                    symbol on a display-domain input; "Invalid image formation"
//                    for the display-domain formation
//   note             display input + 2499: "Pelora 2499 is only supported on RAW
//                    images. Default rendering will be used." (LUT alike); anything
//                    else "Invalid image formation"
// Texts are looked up in the translation context "DetailEditor".
#pragma once

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "PipelineModel/PipelineDescriptor.h"
#include "SettingsModel/PreferenceKeys.h"
#include "XKBKeyboard/KeyboardLayout.h"

namespace pelora {

class SymbolImage;

QString inputLayerTitleText(const PipelineInputType& input);
// The formation title's text (without the symbol), and whether the warning
// symbol stands before it.
QString formationLayerTitleText(const PipelineFormationType& formation);
bool formationLayerTitleWarns(const PipelineInputType& input, const PipelineFormationType& formation);
QString formationLayerUnsupportedText(const PipelineInputType& input, const PipelineFormationType& formation);

class InputLayerTitle : public QLabel {
 public:
  explicit InputLayerTitle(const PipelineInputType& input, QWidget* parent = nullptr);
};

// The warning symbol (when due) and the title, 5 apart, vertically centred.
class FormationLayerTitle : public QWidget {
 public:
  FormationLayerTitle(const PipelineInputType& input, const PipelineFormationType& formation,
                      QWidget* parent = nullptr);
  // None when no warning is shown.
  SymbolImage* warningSymbol() const { return warning_; }
  QString text() const;

 private:
  SymbolImage* warning_ = nullptr;
  QLabel* title_;
};

// The note in 12-point text, secondary level, wrapping onto as many lines
// as the width needs and never cut off vertically.
class FormationLayerUnsupported : public QLabel {
 public:
  FormationLayerUnsupported(const PipelineInputType& input, const PipelineFormationType& formation,
                            QWidget* parent = nullptr);
};

// The chevron square of the input, formation and balance pickers: a 9-point
// semibold chevron in a square a line of 11-point text high, padded 2 and
// 4.5, on gray13 rounded 4; gray85, white under the pointer, half opacity
// while pressed; never stretched. The button's own text is not shown.
class PipelinePickerButton : public QToolButton {
 public:
  explicit PipelinePickerButton(QWidget* parent = nullptr);
  bool isHover() const { return isHover_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool isHover_ = false;
};

// An icon at the chicklet font size of where it stands (less `sizeDelta`),
// medium weight.
class ChickletIcon : public QWidget {
 public:
  ChickletIcon(std::string symbol, double sizeDelta, QWidget* parent = nullptr);
  const std::string& symbol() const { return symbol_; }
  // The point size it is drawn at now.
  double pointSize() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
  double sizeDelta_;
};

// "rectangle.expand.vertical", "rectangle.compress.vertical" at the font
// size, "arrow.up.and.line.horizontal.and.arrow.down" one point smaller.
class ExpandIcon : public ChickletIcon {
 public:
  explicit ExpandIcon(QWidget* parent = nullptr) : ChickletIcon("rectangle.expand.vertical", 0, parent) {}
};
class CompressIcon : public ChickletIcon {
 public:
  explicit CompressIcon(QWidget* parent = nullptr) : ChickletIcon("rectangle.compress.vertical", 0, parent) {}
};
class DragIcon : public ChickletIcon {
 public:
  explicit DragIcon(QWidget* parent = nullptr)
      : ChickletIcon("arrow.up.and.line.horizontal.and.arrow.down", -1, parent) {}
};

// A key cap: a rounded outline (radius 3, 1 point, tertiary level) 22 high,
// 30 wide in `preferRatings` and 22 otherwise, its content centred: the
// command glyph (9 points at 0.7, `preferRatings` only) 2 before the key.
class KeyCap : public QWidget {
 public:
  // What the cap shows beside the glyph: a text, or a symbol.
  struct Content {
    QString text;
    std::string symbol;
    bool monospaced = false;
  };
  KeyCap(Content content, NumberRowMode mode, bool showsCommandGlyph, QWidget* parent = nullptr);

  NumberRowMode mode() const { return mode_; }
  bool showsCommandGlyph() const { return glyph_; }
  // What stands before the key when the cap shows the modifier: the
  // modifier's word as the menus print it ("Ctrl").
  static QString modifierCaption();
  QString text() const { return content_.text; }
  const std::string& symbol() const { return content_.symbol; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void setContent(Content content);

 private:
  Content content_;
  NumberRowMode mode_;
  bool glyph_;
};

// `value` as a verbatim text with monospaced digits.
class CommandNumberLabel : public KeyCap {
 public:
  CommandNumberLabel(const QString& value, NumberRowMode mode, QWidget* parent = nullptr);
};
// The symbol named `systemName` (the base look's "minus").
class CommandIconLabel : public KeyCap {
 public:
  CommandIconLabel(std::string systemName, NumberRowMode mode, QWidget* parent = nullptr);
};
// The keys that step to the previous and the next look: the texts of key
// codes 33 and 30 in the keyboard layout of where it stands ("[" and "]"
// where the layout gives none), monospaced, never with the command glyph.
class NextPrevIconLabel : public KeyCap {
 public:
  explicit NextPrevIconLabel(NumberRowMode mode, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;

 private:
  void renew();
};

// The text NextPrevIconLabel shows under `layout`.
QString nextPrevKeyText(const KeyboardLayout& layout);

}  // namespace pelora
