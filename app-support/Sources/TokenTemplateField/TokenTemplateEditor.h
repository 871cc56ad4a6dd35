// The template editor proper: a one-line plain-text editor over the
// highlighter, kept in step with a bound text, that offers the tokens of a
// set while the caret stands inside a token. Moving through the list puts
// the highlighted token into the text at once; Return, Tab or a double click
// commits it; Escape restores the text of the moment the list opened; a
// press elsewhere closes the list and keeps the text.
#pragma once

#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "TokenTemplateField/AutocompleteController.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TokenTemplateField/TokenTextHighlighter.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

class TokenTemplateEditor final : public QPlainTextEdit {
 public:
  // What the caret says: `replace` inside a token that has its closing
  // brace (the whole key is replaced), `typing` after an opening brace that
  // has none yet (the brace and what follows up to the caret are replaced).
  enum class EditMode { replace, typing };
  struct ChipState {
    int openPos = 0;
    EditMode mode = EditMode::typing;
    QString content;
    int replaceStart = 0;
    int replaceLength = 0;
    bool wrapsBraces = false;
  };
  // The open completion, in UTF-16 positions of the text.
  struct PopoverState {
    int openPos = 0;
    int replaceStart = 0;
    int replaceLength = 0;
    bool insertionWrapsBraces = false;
  };

  explicit TokenTemplateEditor(QWidget* parent = nullptr);

  QString text() const { return toPlainText(); }
  // Replaces the text from the binding; the selection is kept, clamped to
  // the new text. Sends nothing back. A text this editor sent itself and
  // has since typed past (a stored value coming back late) is no change
  // from outside: it leaves the newer text alone.
  void setText(const QString& text);
  // Every edit of the user (previews included) with the whole text.
  void setOnTextChanged(std::function<void(const QString&)> onTextChanged) {
    onTextChanged_ = std::move(onTextChanged);
  }

  const TokenSet& tokenSet() const { return highlighter_->tokenSet(); }
  // A different set re-colours the text and feeds later completions.
  void setTokenSet(const TokenSet& tokenSet);
  const TokenTemplateFieldStyle& fieldStyle() const { return style_; }
  void setFieldStyle(TokenTemplateFieldStyle style);

  TokenTextHighlighter* highlighter() const { return highlighter_; }
  AutocompleteController& autocomplete() { return autocomplete_; }
  const std::optional<PopoverState>& completion() const { return popoverState_; }

  // The chip at the caret, if any (public for tests).
  std::optional<ChipState> detectChip() const;

 protected:
  bool event(QEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void changeEvent(QEvent* event) override;

 private:
  void textDidChange();
  void selectionDidChange();
  void refreshAutocomplete(bool textChanged);
  void openAutocomplete(const ChipState& chip);
  void previewDefinition(const TokenDefinition& definition);
  void applyDefinition(const TokenDefinition& definition);
  void selectDefinition(const TokenDefinition& definition);
  void cancelCompletion();
  void dropCompletion();
  void replaceText(const QString& text, int start, int length);
  void setCaret(int position);
  QRect anchorRect(int position) const;
  void writeBinding();

  TokenTextHighlighter* highlighter_;
  AutocompleteController autocomplete_;
  TokenTemplateFieldStyle style_;
  std::function<void(const QString&)> onTextChanged_;
  QString bound_;
  // What this editor sent and the binding has not yet given back, oldest
  // first: the binding gives back each of them in turn, or only the last.
  std::deque<QString> sent_;
  bool isUpdating_ = false;
  std::optional<PopoverState> popoverState_;
  std::optional<QString> revertSnapshot_;
};

}  // namespace pelora
