// Colours a template as it is edited: every change re-parses the whole text
// and formats it afresh. Literal text in the label colour; a token's braces
// in the delimiter colour; a known key in the token colour, an unknown one in
// the error colour and underlined; the text of each parse error on the error
// background. One line of text, so no caching and no incremental work.
#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <cstddef>
#include <string_view>
#include <vector>

#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

// Where one token stands in a template: the byte offsets of its braces. The
// parser keeps no positions, so they are found again with its rules: "{{"
// and "}}" are one literal brace over two characters, and an unmatched brace
// or "{}" is literal text.
struct TokenSpan {
  std::size_t open = 0;
  std::size_t close = 0;
  bool operator==(const TokenSpan&) const = default;
};
std::vector<TokenSpan> tokenSpans(std::string_view text);

// The UTF-16 position of every byte offset of `text`'s UTF-8 form, one more
// entry for the end; offsets inside a character map to that character.
std::vector<int> utf16Positions(const QString& text);

class TokenTextHighlighter final : public QSyntaxHighlighter {
 public:
  // Starts with the empty token set and the default style.
  explicit TokenTextHighlighter(QTextDocument* document);

  const TokenSet& tokenSet() const { return tokenSet_; }
  // Re-colours at once.
  void setTokenSet(TokenSet tokenSet);
  const TokenTemplateFieldStyle& style() const { return style_; }
  // Re-colours at once.
  void setStyle(TokenTemplateFieldStyle style);
  // The colour of literal text (the editor's text colour).
  void setLabelColor(QColor color);
  const QColor& labelColor() const { return labelColor_; }
  // The parse of the text as last coloured.
  const TemplateParseResult& parseResult() const { return parseResult_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  TokenSet tokenSet_;
  TokenTemplateFieldStyle style_;
  QColor labelColor_;
  TemplateParseResult parseResult_;
};

}  // namespace pelora
