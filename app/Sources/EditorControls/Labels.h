// Read-only number labels of the editor rows. Both keep a steady width while
// the value changes (never narrower than the text of -1 at their digits),
// never show a minus sign on a value that reads as zero, and carry the value
// itself as their tooltip. They take the font and colour of their
// surroundings and follow locale changes.
#pragma once

#include <QLabel>

namespace pelora {

// A label of a number: never narrower than its sizing text in its font, its
// texts made again when the locale changes.
class NumberLabel : public QLabel {
 public:
  double value() const { return value_; }
  void setValue(double value);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  NumberLabel(double value, Qt::Alignment alignment, QWidget* parent);

  // Shows the value and sets its tooltip.
  virtual void refresh() = 0;
  virtual QString sizing() const = 0;
  void changeEvent(QEvent* event) override;

  double value_;
};

// A number with exactly `fractionLength` fraction digits. A value whose
// magnitude is below one unit of the last digit (1 / 10^n, rounding errors
// aside) shows as zero; the tooltip shows the value as it is.
class FloatLabel final : public NumberLabel {
 public:
  FloatLabel(double value, int fractionLength, Qt::Alignment alignment = Qt::AlignTrailing | Qt::AlignVCenter,
             QWidget* parent = nullptr);

  int fractionLength() const { return fractionLength_; }
  void setFractionLength(int fractionLength);

  // The shown text and the sizing text for a value.
  static QString shownText(double value, int fractionLength);
  static QString sizingText(int fractionLength);

 private:
  void refresh() override;
  QString sizing() const override { return sizingText(fractionLength_); }

  int fractionLength_;
};

// A colour temperature: below 100 in magnitude with one digit, from 1000 up
// in thousands with "K" (one digit below 10000, none from there), otherwise
// whole; values below 0.1 in magnitude show as zero. The tooltip is the
// whole kelvin followed by " kelvin".
class KelvinLabel final : public NumberLabel {
 public:
  explicit KelvinLabel(double value, Qt::Alignment alignment = Qt::AlignTrailing | Qt::AlignVCenter,
                       QWidget* parent = nullptr);

  static QString shownText(double value);
  static QString toolTipText(double value);
  static QString sizingText();

 private:
  void refresh() override;
  QString sizing() const override { return sizingText(); }
};

}  // namespace pelora
