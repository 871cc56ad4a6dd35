/*
 * Builds the composed template control: a boxed one-line editor, a sample of the path the template
 * gives, and a stack of problem lines. Setting the text, token set, resolver, fallback or style,
 * like each edit the editor reports, ends in one refresh, which parses the editor's current text
 * and hands both views their new contents. The field keeps no copy of the text and asks the editor
 * for it. The other inputs are members that refresh reads, so they have to be stored before it
 * runs.
 */
#include "TokenTemplateField/TokenTemplateField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TokenTemplateField/TokenTemplateEditor.h"

namespace pelora {

namespace {

constexpr int kEditorHeight = 18;
constexpr int kPadding = 8;
constexpr int kStackSpacing = 10;

// Answers nothing: a field without a resolver shows the fallback throughout.
class NoResolver final : public TokenResolver {
 public:
  std::optional<std::string> resolve(std::string_view) const override { return std::nullopt; }
};

}  // namespace

// ---- TokenTemplateTextField

TokenTemplateTextField::TokenTemplateTextField(QWidget* parent)
    : QWidget(parent), editor_(new TokenTemplateEditor(this)) {
  auto* layout = new QVBoxLayout(this);
  // Moved down by one inside the eight of padding.
  layout->setContentsMargins(kPadding, kPadding + 1, kPadding, kPadding - 1);
  editor_->setFixedHeight(kEditorHeight);
  layout->addWidget(editor_);
  // The layout asks for 18 + 9 + 7 = 34 in height, and the fixed policy keeps a parent layout from
  // stretching the box beyond that.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TokenTemplateTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor border = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  // Scales the colour's own alpha instead of replacing it, so a primary colour at 0.85 gives a
  // border at 0.17.
  border.setAlphaF(border.alphaF() * 0.2f);
  strokeInside(painter, QRectF(rect()), 4, 1, border);
}

// ---- TokenTemplateResolvedView

TokenTemplateResolvedView::TokenTemplateResolvedView(QWidget* parent)
    : QWidget(parent), label_(new QLabel(QStringLiteral("Sample"), this)), sampleArea_(new QWidget(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // An empty placeholder whose place in the layout says where the sample is drawn. Its ignored
  // width policy lets it take what the label leaves, so a long sample cannot widen the field.
  sampleArea_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The pointer passes through to the view itself, which carries the tool tip with the full
  // sample.
  sampleArea_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(sampleArea_, 1);
  layout->addWidget(label_, 0, Qt::AlignVCenter);
  label_->setTextFormat(Qt::PlainText);
  setFieldStyle(TokenTemplateFieldStyle::defaultStyle());
}

void TokenTemplateResolvedView::setFieldStyle(const TokenTemplateFieldStyle& style) {
  font_ = TokenTemplateFieldStyle::monospacedFont(style.fontSize - 1);
  label_->setFont(font_);
  hierarchicalForegroundStyle(label_, HierarchicalLevel::tertiary);
  // The placeholder has no content to give it a height, so it is held open for one line of the new
  // font.
  const int height = QFontMetrics(font_).height();
  sampleArea_->setMinimumHeight(height);
  updateGeometry();
  update();
}

void TokenTemplateResolvedView::setSample(QString sample) {
  if (sample_ == sample) return;
  sample_ = std::move(sample);
  setToolTip(sample_);
  update();
}

QString TokenTemplateResolvedView::displayedSample() const {
  // Depends on the width the layout has given the placeholder, so the result changes with every
  // resize and is worked out anew at each paint.
  return QFontMetrics(font_).elidedText(sample_, Qt::ElideMiddle, sampleArea_->width());
}

void TokenTemplateResolvedView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font_);
  painter.setPen(styleEnvironment(this).foreground(HierarchicalLevel::secondary));
  painter.drawText(sampleArea_->geometry(), Qt::AlignLeft | Qt::AlignVCenter, displayedSample());
}

void TokenTemplateResolvedView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

// ---- TokenTemplateErrorsView

TokenTemplateErrorsView::TokenTemplateErrorsView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  setVisible(false);
}

void TokenTemplateErrorsView::setMessages(const QStringList& messages, const QColor& color) {
  // Refresh runs on every edit, so unchanged messages keep their labels. All lines share one
  // colour, so the first stands for the rest; a new colour alone still rebuilds them.
  if (messages == this->messages() && (lines_.isEmpty() || lines_.front()->palette().color(QPalette::WindowText) == color))
    return;
  // Deleting a label also takes it out of the layout and out of this widget's children, so only
  // the list is left to clear.
  for (QLabel* line : lines_) delete line;
  lines_.clear();
  for (const QString& message : messages) {
    auto* line = new QLabel(message, this);
    line->setTextFormat(Qt::PlainText);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    layout_->addWidget(line, 0, Qt::AlignHCenter);
    lines_.push_back(line);
  }
  // A hidden widget takes no room in the parent layout, and the spacing above it goes too.
  setVisible(!messages.isEmpty());
}

QStringList TokenTemplateErrorsView::messages() const {
  QStringList out;
  for (const QLabel* line : lines_) out.push_back(line->text());
  return out;
}

// ---- TokenTemplateField

TokenTemplateField::TokenTemplateField(QWidget* parent)
    : QWidget(parent),
      resolver_(std::make_shared<NoResolver>()),
      style_(TokenTemplateFieldStyle::defaultStyle()),
      textField_(new TokenTemplateTextField(this)),
      resolved_(new TokenTemplateResolvedView(this)),
      errors_(new TokenTemplateErrorsView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kStackSpacing);
  layout->addWidget(textField_);
  layout->addWidget(resolved_);
  layout->addWidget(errors_, 0, Qt::AlignLeft);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  editor()->setOnTextChanged([this](const QString& text) {
    // Brings the sample and the problems up to date first, so a callback that looks at the field
    // sees them match the text it is given.
    refresh();
    if (onTextChanged_) onTextChanged_(text.toStdString());
  });
  // Hands the initial style to the editor and does the first refresh, so it comes after the three
  // child widgets and the resolver exist.
  setFieldStyle(style_);
}

TokenTemplateEditor* TokenTemplateField::editor() const { return textField_->editor(); }

QString TokenTemplateField::text() const { return editor()->text(); }

void TokenTemplateField::setText(const QString& text) {
  editor()->setText(text);
  // The editor sends nothing back for a text set from outside, so the refresh is asked for here.
  // It reads the editor's text and not the argument, since the editor may have kept a newer one.
  refresh();
}

void TokenTemplateField::setOnTextChanged(std::function<void(const std::string&)> onTextChanged) {
  onTextChanged_ = std::move(onTextChanged);
}

void TokenTemplateField::setTokenSet(TokenSet tokenSet) {
  tokenSet_ = std::move(tokenSet);
  editor()->setTokenSet(tokenSet_);
  refresh();
}

void TokenTemplateField::setResolver(std::shared_ptr<const TokenResolver> resolver) {
  // Null stands for "no resolver" and is swapped for one that answers nothing, because refresh
  // dereferences the pointer without a test.
  resolver_ = resolver ? std::move(resolver) : std::make_shared<NoResolver>();
  refresh();
}

void TokenTemplateField::setFallback(TokenFallback fallback) {
  fallback_ = std::move(fallback);
  refresh();
}

void TokenTemplateField::setFieldStyle(TokenTemplateFieldStyle style) {
  style_ = std::move(style);
  editor()->setFieldStyle(style_);
  resolved_->setFieldStyle(style_);
  refresh();
}

void TokenTemplateField::refresh() {
  const std::string text = editor()->text().toStdString();
  const TemplateParseResult parsed = TemplateParser::parse(text);
  // The sample is resolved even when the template has problems: the parser keeps faulty braces as
  // literal text, so there is something to show at every stage of typing.
  resolved_->setSample(QString::fromStdString(parsed.templateValue.resolvePath(*resolver_, fallback_)));
  QStringList messages;
  for (const TemplateIssue& issue : parsed.issues(tokenSet_)) messages.push_back(QString::fromStdString(issue.message()));
  errors_->setMessages(messages, style_.errorColor);
}

}  // namespace pelora
