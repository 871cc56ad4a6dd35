/*
 * Builds the closing page in one pass: the heading, one row for each entry of kLinks, and the
 * bar's buttons. After that a store observer decides which buttons show and which one Return
 * presses. Button clicks send actions to the store, while a click on a row calls the row's own
 * copy of openURL_ with its address and leaves the store alone.
 */
#include "OnboardingFeatureViews/FinishedView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "OnboardingFeatureViews/OnboardingScreenModifier.h"
#include "OnboardingFeatureViews/OnboardingStyle.h"

namespace pelora {

namespace Style = OnboardingStyle;

namespace {

// The title is translated before its "__" markers are read, so a translation has to keep the pair.
// The path becomes a full address only in FinishedFeature::linkAddress.
struct Link {
  const char* title;  // the part between "__" is bold
  const char* path;
};

// The order here is the order on the page. A new entry gets its row and divider from the loop in
// the constructor.
constexpr Link kLinks[] = {
    {"__The Method__ \u2014 We designed Pelora with a method in mind. Learn how we think you should work.", "/method"},
    {"__Keyboard Shortcuts__ \u2013 Keep your eyes on the image. Learn the keys for ratings, balance, looks, and more.",
     "/docs/keyboard-shortcuts/"},
    {"__Documentation__ \u2013 Every control explained, and your complete reference from import to export.",
     "/docs/"},
};

// "__Bold__ rest" as rich text: the marked part bold, the rest escaped.
QString boldMarkdown(const QString& text) {
  // Splitting at "__" gives pieces that alternate between plain and bold, beginning with plain.
  // "__Documentation__ rest" splits into "", "Documentation" and " rest": the empty first piece
  // adds no text but flips the flag, which makes the second piece bold. It must therefore not be
  // dropped from the split.
  QString html;
  bool bold = false;
  for (const QString& part : text.split(QStringLiteral("__"))) {
    // Each piece is escaped before the tags go around it, so a "<" or "&" in a title shows as text
    // and only our own tags act as markup.
    html += bold ? QStringLiteral("<b>%1</b>").arg(part.toHtmlEscaped()) : part.toHtmlEscaped();
    bold = !bold;
  }
  return html;
}

}  // namespace

OpenURLAction defaultOpenURL() {
  return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

FinishedView::LinkButton::LinkButton(const QString& title, QUrl address, OpenURLAction open, QWidget* parent)
    : QWidget(parent), address_(std::move(address)), open_(std::move(open)) {
  setObjectName(QStringLiteral("linkButton"));
  setCursor(Qt::PointingHandCursor);
  // Tab passes the rows by, and a click on one leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(Style::linkSymbolSpacing);
  title_ = new QLabel(boldMarkdown(title), this);
  title_->setObjectName(QStringLiteral("linkTitle"));
  title_->setTextFormat(Qt::RichText);
  title_->setWordWrap(true);
  title_->setFont(Style::bodyFont());
  // Presses over the text reach the row itself, which has to see both press and release to
  // recognize a click.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(title_, 1);
  // Keeps the right end free for the chevron, which paintEvent draws without a widget; wrapped
  // text would otherwise run under it.
  row->addSpacing(Style::linkSymbolSize);
  setAccessibleName(title);
}

// The press stays accepted because the base handler is not called. That makes Qt deliver the
// matching release here too, even when the pointer has left the row by then.
void FinishedView::LinkButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void FinishedView::LinkButton::mouseReleaseEvent(QMouseEvent* event) {
  // A click is a left press on the row followed by a left release inside it. Pressing, dragging
  // off and letting go outside opens nothing.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  // An empty function is skipped, since calling one would throw.
  if (click && open_) open_(address_);
}

void FinishedView::LinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A square at the right edge, centred in height: with a symbol size of 16, a row of 300 by 40
  // has it at x 284, y 12.
  const QRectF symbol(width() - Style::linkSymbolSize, height() / 2.0 - Style::linkSymbolSize / 2.0,
                      Style::linkSymbolSize, Style::linkSymbolSize);
  Style::paintSymbol(painter, "chevron.right.circle", symbol, palette().color(QPalette::WindowText));
}

// An empty openURL is replaced by the default here, so the rows get a function they can call.
FinishedView::FinishedView(FinishedStore store, OpenURLAction openURL, QWidget* parent)
    : OnboardingStepPage(parent), store_(std::move(store)), openURL_(openURL ? std::move(openURL) : defaultOpenURL()) {
  setObjectName(QStringLiteral("finishedView"));
  column()->setSpacing(Style::finishedSpacing);
  // This stretch and the one after the links share the spare height, which centres the block
  // between them.
  column()->addStretch();

  auto* header = new QVBoxLayout;
  header->setSpacing(Style::finishedHeaderSpacing);
  auto* title = new QLabel(Style::localized("Welcome to Pelora."), columnWidget());
  title->setObjectName(QStringLiteral("welcomeTitle"));
  title->setFont(Style::titleFont());
  auto* text = new QLabel(Style::localized("We hope the app supports you in making images that inspire. Open a few "
                                           "browser tabs with these links, they\u2019ll help you get the most from "
                                           "the app."),
                          columnWidget());
  text->setObjectName(QStringLiteral("welcomeText"));
  text->setWordWrap(true);
  text->setFont(Style::bodyFont());
  header->addWidget(title);
  header->addWidget(text);
  column()->addLayout(header);

  auto* links = new QVBoxLayout;
  links->setSpacing(Style::linkSpacing);
  for (std::size_t i = 0; i < std::size(kLinks); ++i) {
    // Dividers go between rows only, so three links have two.
    if (i > 0) links->addWidget(Style::divider(columnWidget()));
    auto* link = new LinkButton(Style::localized(kLinks[i].title),
                                QUrl(QString::fromStdString(FinishedFeature::linkAddress(kLinks[i].path))), openURL_,
                                columnWidget());
    links_.push_back(link);
    links->addWidget(link);
  }
  column()->addLayout(links);
  column()->addStretch();

  skip_ = addBarButton(Style::localized("Skip"));
  skip_->setObjectName(QStringLiteral("skipButton"));
  bar()->addStretch();
  create_ = addBarButton(Style::localized("Create a Project"));
  create_->setObjectName(QStringLiteral("createProjectButton"));
  Style::makeProminent(create_);
  continue_ = addBarButton(Style::localized("Continue"));
  continue_->setObjectName(QStringLiteral("continueButton"));
  Style::makeProminent(continue_);
  // The buttons all exist from the start, so the state can change in either direction. With
  // canCreate true, Skip and Create show and Create is the default; with false, Continue shows
  // alone and takes over as default, so Return never belongs to a hidden button.
  bindings_.observe(
      store_, this, [](const FinishedFeature::State& s) { return s.canCreateProject; },
      [this](QWidget*, bool canCreate) {
        skip_->setVisible(canCreate);
        create_->setVisible(canCreate);
        continue_->setVisible(!canCreate);
        setDefaultButton(canCreate ? create_ : continue_);
      });
  connect(skip_, &QPushButton::clicked, this, [this] { store_.send(FinishedFeature::skipButtonTapped{}); });
  // Continue sends the same action as Skip, so the feature cannot tell the two apart.
  connect(continue_, &QPushButton::clicked, this, [this] { store_.send(FinishedFeature::skipButtonTapped{}); });
  connect(create_, &QPushButton::clicked, this, [this] { store_.send(FinishedFeature::createProjectButtonTapped{}); });

  publishOnboardingScreen(this, OnboardingScreen::finished());
}

}  // namespace pelora
