// Small pieces the tool views of the editor panels share: localized labels,
// the caption rows that stand in for controls when a photo lacks data, and
// a tool's widget that is disabled while its enabled chain is off.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"

namespace pelora {

// A label showing `key` in the current language.
QLabel* localizedLabel(const char* key);
// A factory of such labels, for rows that rebuild their label.
std::function<QWidget*()> localizedLabelMaker(const char* key);

// The caption font of tool messages and lens details.
QFont captionFont();
// A row in the caption font and the secondary foreground: the symbol (when
// not null), the text, then flexible space. The text wraps, or with
// `singleLine` keeps to one line, its middle elided when it does not fit.
QWidget* makeCaptionRow(const QIcon& symbol, const QString& text, bool singleLine = false);
// The symbol of a search that found nothing (a magnifying glass).
QIcon notFoundSymbol();
// The symbol of a colour matrix that has no alternative (a skewed square).
QIcon skewSymbol();

// One line of text that never wraps: when it does not fit, its middle gives
// way to an ellipsis, so a long lens name keeps its maker's start and its
// focal-length end.
class MiddleElidedLabel final : public QLabel {
 public:
  explicit MiddleElidedLabel(QString text, QWidget* parent = nullptr);
  QString fullText() const { return fullText_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString fullText_;
};

// The widget of one tool: it shows `content` and is disabled while the
// state's enabled chain is off, re-read at every change of the store.
class ToolView : public QWidget {
 public:
  template <class State, class Action>
  ToolView(const StoreView<State, Action>& store, QWidget* parent = nullptr) : ToolView(parent) {
    enabled_ = store.observe([](const State& s) { return s.context.isEnabled(); },
                             [this](bool isEnabled) { setEnabled(isEnabled); });
  }

 protected:
  explicit ToolView(QWidget* parent);
  // Shows `content` in place of the current one.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 private:
  QWidget* content_ = nullptr;
  ObservationToken enabled_;
};

}  // namespace pelora
