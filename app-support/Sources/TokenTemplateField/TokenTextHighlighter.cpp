/*
 * Finds the tokens of a template and colours them in the document. Each pass parses the text as
 * UTF-8, builds one format per UTF-16 unit and hands the document runs of equal formats. The
 * parser and the token scan count in bytes while the document counts in UTF-16 units, so every
 * range goes through a position table before it is painted. The token scan repeats the parser's
 * brace rules, and a change to one has to be made in both.
 */
#include "TokenTemplateField/TokenTextHighlighter.h"

#include <QApplication>
#include <QMetaObject>
#include <QPalette>
#include <QTextCharFormat>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <set>

namespace pelora {

// For "{{a}}{b}" the doubled braces are stepped over in pairs, and the one span found is 5 to 7.
std::vector<TokenSpan> tokenSpans(std::string_view text) {
  // The parser's scan, keeping where each token stands.
  std::vector<TokenSpan> spans;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < n && text[i + 1] == c) {
      i += 2;
    } else if (c == '{') {
      const std::size_t next = text.find_first_of("{}", i + 1);
      if (next == std::string_view::npos) {
        // No brace follows, so no token can start in the rest of the text.
        i = n;
      } else if (text[next] == '{') {
        // The first brace is unmatched; scanning resumes at the second, so "{a{b}" still yields
        // the token "b" at 2 to 4.
        i = next;
      } else if (next == i + 1) {
        i += 2;
      } else {
        spans.push_back({i, next});
        i = next + 1;
      }
    } else {
      ++i;
    }
  }
  return spans;
}

std::vector<int> utf16Positions(const QString& text) {
  std::vector<int> positions;
  // Three bytes for each unit is the upper bound: a surrogate pair needs four bytes but fills two
  // units.
  positions.reserve(std::size_t(text.size()) * 3 + 1);
  for (int i = 0; i < text.size();) {
    const QChar c = text.at(i);
    char32_t code = c.unicode();
    int units = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, text.at(i + 1));
      units = 2;
    }
    const int bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    // One entry per byte: "é{" gives 0, 0, 1 and then 2 for the end.
    for (int b = 0; b < bytes; ++b) positions.push_back(i);
    i += units;
  }
  // Ranges are half-open, so one that reaches the end of the text looks up the offset just past
  // the last byte.
  positions.push_back(int(text.size()));
  return positions;
}

TokenTextHighlighter::TokenTextHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      style_(TokenTemplateFieldStyle::defaultStyle()),
      labelColor_(QApplication::palette().color(QPalette::Text)) {
  // The base class ignores every edit until its first pass, which it defers
  // to the event loop; run that pass now, so an edit made before the loop
  // turns (a field filled as it is built) is coloured at once.
  QMetaObject::invokeMethod(this, "_q_delayedRehighlight", Qt::DirectConnection);
  // A document reports its changes only once it has a layout.
  if (document) document->documentLayout();
}

void TokenTextHighlighter::setTokenSet(TokenSet tokenSet) {
  tokenSet_ = std::move(tokenSet);
  rehighlight();
}

void TokenTextHighlighter::setStyle(TokenTemplateFieldStyle style) {
  style_ = std::move(style);
  rehighlight();
}

void TokenTextHighlighter::setLabelColor(QColor color) {
  if (labelColor_ == color) return;
  labelColor_ = color;
  rehighlight();
}

void TokenTextHighlighter::highlightBlock(const QString& text) {
  const std::string utf8 = text.toStdString();
  parseResult_ = TemplateParser::parse(utf8);
  const std::set<std::string> known = tokenSet_.keys();

  QTextCharFormat base;
  base.setFont(TokenTemplateFieldStyle::monospacedFont(style_.fontSize));
  base.setForeground(labelColor_);
  std::vector<QTextCharFormat> formats(std::size_t(text.size()), base);
  const std::vector<int> at = utf16Positions(text);
  // Takes a byte range and changes the formats of the units it covers. Both offsets may be at most
  // the UTF-8 length, the last index of the table.
  auto paint = [&](std::size_t begin, std::size_t end, auto&& change) {
    for (int i = at[begin]; i < at[end]; ++i) change(formats[std::size_t(i)]);
  };

  for (const TokenSpan& span : tokenSpans(utf8)) {
    auto brace = [&](QTextCharFormat& f) { f.setForeground(style_.delimiterColor); };
    paint(span.open, span.open + 1, brace);
    paint(span.close, span.close + 1, brace);
    const bool isKnown = known.contains(utf8.substr(span.open + 1, span.close - span.open - 1));
    paint(span.open + 1, span.close, [&](QTextCharFormat& f) {
      if (isKnown) {
        f.setForeground(style_.tokenColor);
      } else {
        f.setForeground(style_.errorColor);
        f.setFontUnderline(true);
        f.setUnderlineColor(style_.errorColor);
      }
    });
  }
  for (const TemplateParseError& error : parseResult_.errors) {
    // Clamping keeps both offsets inside the position table. Only the background is changed, so
    // the text colours set so far stay.
    const std::size_t end = std::min(error.end, utf8.size());
    paint(std::min(error.begin, end), end, [&](QTextCharFormat& f) { f.setBackground(style_.errorBackgroundColor); });
  }

  // Runs of equal formats, so the layout holds few ranges.
  int start = 0;
  // Runs one step past the last unit to close the final run. Empty text has no formats, and the
  // loop does not start.
  for (int i = 1; i <= int(formats.size()); ++i) {
    if (i == int(formats.size()) || !(formats[std::size_t(i)] == formats[std::size_t(start)])) {
      setFormat(start, i - start, formats[std::size_t(start)]);
      start = i;
    }
  }
}

}  // namespace pelora
