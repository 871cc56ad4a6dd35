/*
 * A one-line text editor that reports each edit through a callback, takes texts back through
 * setText and opens a token completion when the caret enters a brace. Both text and caret changes
 * lead to refreshAutocomplete, which looks for a chip at the caret and then updates, opens or
 * closes the list. bound_ holds the text last agreed with the binding and sent_ the writes not yet
 * answered. isUpdating_ mutes the change handlers while the editor alters its own text, so code
 * that sets it must write the binding itself where that is wanted.
 */
#include "TokenTemplateField/TokenTemplateEditor.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace pelora {

TokenTemplateEditor::TokenTemplateEditor(QWidget* parent)
    : QPlainTextEdit(parent),
      highlighter_(new TokenTextHighlighter(document())),
      style_(TokenTemplateFieldStyle::defaultStyle()) {
  setObjectName(QStringLiteral("TokenTemplateEditor"));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setUndoRedoEnabled(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  setBackgroundVisible(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  document()->setDocumentMargin(0);
  setFont(TokenTemplateFieldStyle::monospacedFont(style_.fontSize));
  highlighter_->setLabelColor(palette().color(QPalette::Text));
  highlighter_->setStyle(style_);
  autocomplete_.setAnchorView(this);
  autocomplete_.setStyle(style_);
  // Connected last, so the set-up above does not run the handlers. One caret move can raise both
  // selection signals; the second pass finds the same chip and changes nothing.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { selectionDidChange(); });
  connect(this, &QPlainTextEdit::selectionChanged, this, [this] { selectionDidChange(); });
}

// Tells an answer to the editor's own write from a change made elsewhere. With "a", "ab" and "abc"
// sent and "abc" on screen, receiving "ab" drops the first two entries and leaves the text alone.
// A text not in the queue came from outside: it clears the queue and replaces what is shown.
void TokenTemplateEditor::setText(const QString& text) {
  // The binding answers the writes in order, so one of ours coming back
  // settles it and every earlier one.
  const auto echo = std::find(sent_.begin(), sent_.end(), text);
  const bool isEcho = echo != sent_.end();
  if (isEcho)
    sent_.erase(sent_.begin(), echo + 1);
  else
    sent_.clear();
  // Equal text is not set again, which would lose the undo history and move the caret.
  if (text == toPlainText()) {
    bound_ = text;
    return;
  }
  // Older than what was typed since: the newer text's write is on its way.
  if (isEcho) return;
  // Positions of an open completion mean nothing in another text.
  if (popoverState_) {
    autocomplete_.close();
    dropCompletion();
  }
  const QTextCursor before = textCursor();
  const int anchor = before.anchor();
  const int position = before.position();
  // setPlainText raises the change signals, and without the guard the incoming text would be
  // written back to the binding.
  isUpdating_ = true;
  setPlainText(text);
  bound_ = text;
  QTextCursor cursor = textCursor();
  const int length = int(text.size());
  // Anchor and caret are restored separately to keep the selection's direction, each held within
  // the new text: an anchor at 10 in a text of length 4 moves to 4.
  cursor.setPosition(std::min(anchor, length));
  cursor.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  isUpdating_ = false;
}

void TokenTemplateEditor::setTokenSet(const TokenSet& tokenSet) {
  // A completion already open keeps the definitions it was given; this passes the new set to the
  // highlighter alone.
  if (highlighter_->tokenSet() == tokenSet) return;
  highlighter_->setTokenSet(tokenSet);
}

void TokenTemplateEditor::setFieldStyle(TokenTemplateFieldStyle style) {
  style_ = std::move(style);
  setFont(TokenTemplateFieldStyle::monospacedFont(style_.fontSize));
  highlighter_->setStyle(style_);
  autocomplete_.setStyle(style_);
}

bool TokenTemplateEditor::event(QEvent* event) {
  // Before QWidget's own handling, which would move the focus on Tab.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shown = autocomplete_.isShown();
    switch (key->key()) {
      case Qt::Key_Up:
        if (shown) {
          autocomplete_.moveUp();
          return true;
        }
        break;
      case Qt::Key_Down:
        if (shown) {
          autocomplete_.moveDown();
          return true;
        }
        break;
      case Qt::Key_Tab:
        // Shift, Ctrl or Alt with Tab, or a list with nothing to commit, leaves the key to the
        // base class.
        if (shown && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
            autocomplete_.commitSelection())
          return true;
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A template never gets a line break.
        if (shown) autocomplete_.commitSelection();
        // Swallowed even when no list is up, which is what keeps typed line breaks out.
        return true;
      case Qt::Key_Escape:
        if (shown) {
          cancelCompletion();
          return true;
        }
        break;
      default: break;
    }
  }
  return QPlainTextEdit::event(event);
}

// Breaks are removed and not turned into spaces, so "a" and "b" on two lines arrive as "ab". The
// insertion then takes the ordinary path of a typed edit.
void TokenTemplateEditor::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QString text = source->text();
  for (const QString& lineBreak : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                   QString(QChar(0x2028)), QString(QChar(0x2029))})
    text.remove(lineBreak);
  insertPlainText(text);
}

void TokenTemplateEditor::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) highlighter_->setLabelColor(palette().color(QPalette::Text));
}

void TokenTemplateEditor::writeBinding() {
  // Restores the earlier value instead of clearing the flag, because replaceText() and
  // cancelCompletion() call this with the guard already set.
  const bool was = isUpdating_;
  isUpdating_ = true;
  bound_ = toPlainText();
  // Bounded: a binding that gives back only some of the writes must not
  // make this grow for as long as the editor lives.
  constexpr std::size_t kMaximumUnanswered = 1024;
  if (sent_.size() == kMaximumUnanswered) sent_.pop_front();
  // Queued before the callback runs, so a binding that answers from within it through setText()
  // finds the entry.
  sent_.push_back(bound_);
  if (onTextChanged_) onTextChanged_(bound_);
  isUpdating_ = was;
}

void TokenTemplateEditor::textDidChange() {
  if (isUpdating_) return;
  // Re-colouring reports a change too; only a new text counts.
  if (toPlainText() == bound_) return;
  writeBinding();
  refreshAutocomplete(true);
}

void TokenTemplateEditor::selectionDidChange() {
  if (isUpdating_) return;
  // The caret moved with an edit whose text change is still to come.
  if (toPlainText() != bound_) {
    // Handles the edit early. It brings bound_ up to date, so the text signal that follows finds
    // no difference and the edit is written once.
    textDidChange();
    return;
  }
  refreshAutocomplete(false);
}

// Searches back from the caret for an opening brace, then forward for its closing one. In "a {na}
// b" with the caret at 4, the brace is at 2 and the content "na" at 3, length 2, is to be replaced
// inside its braces. In "x {na" with the caret at 5 there is no closing brace, so the range starts
// at the brace itself, 2, with length 3, and the insertion brings both braces.
std::optional<TokenTemplateEditor::ChipState> TokenTemplateEditor::detectChip() const {
  const QString text = toPlainText();
  const int length = int(text.size());
  const QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  // A selection is judged by its middle, rounded down: from 2 to 5 gives 3.
  const int caret = start + (cursor.selectionEnd() - start) / 2;

  std::vector<int> candidates{caret};
  // While a completion is open, a caret just outside either brace still counts as inside, so
  // stepping over the edge does not close the list. Without one, those places do not open it.
  if (popoverState_) {
    if (caret < length && text.at(caret) == QLatin1Char('{')) candidates.push_back(caret + 1);
    if (caret > 0 && text.at(caret - 1) == QLatin1Char('}')) candidates.push_back(caret - 1);
  }
  for (const int p : candidates) {
    for (int k = p - 1; k >= 0; --k) {
      const QChar c = text.at(k);
      if (c == QLatin1Char('}')) break;
      if (c != QLatin1Char('{')) continue;
      for (int j = p; j < length; ++j) {
        // Another opening brace before a closing one means this chip was left unclosed, so it
        // falls to the typing case below.
        if (text.at(j) == QLatin1Char('{')) break;
        if (text.at(j) == QLatin1Char('}'))
          return ChipState{k, EditMode::replace, text.mid(k + 1, j - k - 1), k + 1, j - k - 1, false};
      }
      return ChipState{k, EditMode::typing, text.mid(k + 1, p - k - 1), k, p - k, true};
    }
  }
  return std::nullopt;
}

void TokenTemplateEditor::refreshAutocomplete(bool textChanged) {
  autocomplete_.setStyle(style_);
  const auto chip = detectChip();
  // The position of the opening brace identifies the chip. Its range is refreshed on each pass,
  // but the rows are filtered again only when the text changed, so moving the caret within the
  // chip keeps the list as it is.
  if (chip && popoverState_ && chip->openPos == popoverState_->openPos) {
    popoverState_->replaceStart = chip->replaceStart;
    popoverState_->replaceLength = chip->replaceLength;
    popoverState_->insertionWrapsBraces = chip->wrapsBraces;
    if (textChanged) {
      // A list that emptied comes back once typing finds rows again.
      if (autocomplete_.allDefinitions().empty()) autocomplete_.setDefinitions(tokenSet().definitions);
      autocomplete_.update(chip->content);
      if (!autocomplete_.isShown() && !autocomplete_.filtered().empty()) autocomplete_.show(anchorRect(chip->openPos));
    }
    return;
  }
  if (popoverState_) {
    autocomplete_.close();
    dropCompletion();
  }
  if (chip) openAutocomplete(*chip);
}

void TokenTemplateEditor::openAutocomplete(const ChipState& chip) {
  // Inside a finished chip the query stays empty, so all tokens are offered and the present one is
  // selected; an unfinished chip filters by what was typed.
  const QString query = chip.mode == EditMode::typing ? chip.content : QString();
  std::optional<std::string> preferred;
  if (chip.mode == EditMode::replace) preferred = chip.content.toStdString();
  popoverState_ = PopoverState{chip.openPos, chip.replaceStart, chip.replaceLength, chip.wrapsBraces};
  // Taken after the edit that opened the list was written: typing a brace after "x" stores "x{",
  // and that is what Escape brings back.
  revertSnapshot_ = bound_;

  QPointer<TokenTemplateEditor> self(this);
  autocomplete_.setDefinitions(tokenSet().definitions);
  autocomplete_.onPreview = [self](const TokenDefinition& definition) {
    if (self) self->previewDefinition(definition);
  };
  autocomplete_.onSelect = [self](const TokenDefinition& definition) {
    if (self) self->selectDefinition(definition);
  };
  // Dismissal leaves a previewed token in the text, whereas cancelCompletion() puts the snapshot
  // back.
  autocomplete_.onDismissExternal = [self] {
    if (!self) return;
    self->autocomplete_.close();
    self->dropCompletion();
  };
  autocomplete_.filter(query, preferred);
  if (autocomplete_.filtered().empty()) {
    // The completion and its snapshot stay; the keys act as without a list.
    autocomplete_.close();
    return;
  }
  autocomplete_.show(anchorRect(chip.openPos));
}

void TokenTemplateEditor::previewDefinition(const TokenDefinition& definition) { applyDefinition(definition); }

// Replaces the chip's range and records the new one, so that the next preview overwrites this one.
// For "x {na" with range 2, length 3, the key "name" gives "x {name}"; the range becomes 3, length
// 4, without braces, and a following "date" replaces just those four letters.
void TokenTemplateEditor::applyDefinition(const TokenDefinition& definition) {
  if (!popoverState_) return;
  const QString key = QString::fromStdString(definition.key);
  const bool wraps = popoverState_->insertionWrapsBraces;
  const int start = popoverState_->replaceStart;
  replaceText(wraps ? QStringLiteral("{") + key + QStringLiteral("}") : key, start, popoverState_->replaceLength);
  // Writing the binding runs the owner's callback, which may call setText() and drop the
  // completion, so the state is checked again.
  if (!popoverState_) return;
  popoverState_->replaceStart = start + (wraps ? 1 : 0);
  popoverState_->replaceLength = int(key.size());
  popoverState_->insertionWrapsBraces = false;
  isUpdating_ = true;
  setCaret(popoverState_->replaceStart + popoverState_->replaceLength);
  isUpdating_ = false;
}

void TokenTemplateEditor::selectDefinition(const TokenDefinition& definition) {
  applyDefinition(definition);
  if (popoverState_) {
    isUpdating_ = true;
    // One further than the key's end, to step over the closing brace: in "x {name}" that is 3 + 4
    // + 1 = 8, the end of the text.
    setCaret(popoverState_->replaceStart + popoverState_->replaceLength + 1);
    isUpdating_ = false;
  }
  autocomplete_.close();
  dropCompletion();
}

void TokenTemplateEditor::cancelCompletion() {
  if (revertSnapshot_) {
    isUpdating_ = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    // Inserting through a cursor keeps the undo history, which setPlainText would discard.
    cursor.insertText(*revertSnapshot_);
    writeBinding();
    isUpdating_ = false;
  }
  autocomplete_.close();
  dropCompletion();
}

// The two belong together: both are set when a completion opens, and a snapshot left over would
// belong to an older text.
void TokenTemplateEditor::dropCompletion() {
  popoverState_.reset();
  revertSnapshot_.reset();
}

void TokenTemplateEditor::replaceText(const QString& text, int start, int length) {
  const int size = int(toPlainText().size());
  // Start is held first because the limit for the length depends on it: start 10 in a text of 6
  // becomes 6 with length 0, so the text is appended.
  start = std::clamp(start, 0, size);
  length = std::clamp(length, 0, size - start);
  isUpdating_ = true;
  // Through a cursor on the document, so undo records the insertion.
  QTextCursor cursor(document());
  cursor.setPosition(start);
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  cursor.insertText(text);
  writeBinding();
  isUpdating_ = false;
}

// Raises the caret signals, so callers that do not want the completion refreshed set isUpdating_
// around it.
void TokenTemplateEditor::setCaret(int position) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::clamp(position, 0, int(toPlainText().size())));
  setTextCursor(cursor);
}

QRect TokenTemplateEditor::anchorRect(int position) const {
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(position, 0, int(toPlainText().size())));
  QRect rect = cursorRect(cursor);
  const QString text = toPlainText();
  // At the end of the text there is no character to measure, so the width falls back to 1.
  const int width = position < text.size() ? QFontMetrics(font()).horizontalAdvance(text.at(position)) : 1;
  rect.setWidth(std::max(1, width));
  rect.setHeight(std::max(16, rect.height()));
  // cursorRect answers in the viewport's coordinates, but the list is anchored to the editor, so
  // the viewport's offset is added.
  return rect.translated(viewport()->pos());
}

}  // namespace pelora
