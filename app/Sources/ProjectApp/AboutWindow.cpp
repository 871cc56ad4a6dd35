/*
 * Shows two windows: a fixed-size one with the application's identity, and a resizable one that
 * displays an HTML document. The first takes texts already resolved from the application's entries
 * and reports its button through a callback. The second wraps a text browser that opens no link by
 * itself and sends each click through one slot. Its frame is read from a store on construction and
 * written back under the same key while the window is visible.
 */
#include "ProjectApp/AboutWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "ApplicationResources/ApplicationResources.h"
#include "PeloraStyles/ApplicationIcon.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {

namespace {

// An empty entry counts as a missing one, so callers can chain fallbacks.
std::optional<std::string> nonEmptyEntry(const ApplicationResources& application, std::string_view key) {
  auto value = application.infoString(key);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

AboutTexts AboutTexts::from(const ApplicationResources& application, const std::string& processName) {
  AboutTexts texts;
  auto name = nonEmptyEntry(application, "DisplayName");
  if (!name) name = nonEmptyEntry(application, "Name");
  texts.name = name.value_or(processName);
  // With ShortVersion 1.4 and BuildNumber 210 the result is "Version 1.4 (210)"; with neither it
  // is "Version —".
  texts.version = "Version " + nonEmptyEntry(application, "ShortVersion").value_or("\u2014");
  if (auto build = nonEmptyEntry(application, "BuildNumber")) texts.version += " (" + *build + ")";
  texts.copyright = nonEmptyEntry(application, "Copyright");
  return texts;
}

AboutWindow::AboutWindow(AboutTexts texts, std::function<void()> openAcknowledgements, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("About");
  // Closing only hides the window, so it can be shown again and is not destroyed by the close.
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(44, 20, 44, 20);
  layout->setSpacing(0);
  layout->setAlignment(Qt::AlignHCenter);

  auto* icon = new QLabel(this);
  icon->setObjectName("icon");
  QIcon applicationIcon = QApplication::windowIcon();
  if (applicationIcon.isNull()) applicationIcon = pelora::applicationIcon();
  icon->setPixmap(applicationIcon.pixmap(88, 88));
  icon->setFixedSize(88, 88);
  icon->setScaledContents(true);
  layout->addWidget(icon, 0, Qt::AlignHCenter);

  // The layout's spacing is 0, so `gap` alone sets the distance to the item above. Font and
  // palette are changed on the label's own copies; `scale` multiplies the inherited point size, so
  // 1.5 turns 10 pt into 15 pt.
  auto addLine = [&](const char* name, const std::string& text, double scale, int weight, double opacity, int gap) {
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addSpacing(gap);
    layout->addWidget(label);
  };
  addLine("name", texts.name, 1.5, QFont::DemiBold, 1.0, 12);
  addLine("version", texts.version, 1.0, QFont::Normal, 0.65, 3);
  if (texts.copyright) addLine("copyright", *texts.copyright, 0.85, QFont::Normal, 0.45, 10);

  layout->addSpacing(20);
  auto* button = new QPushButton("Acknowledgements", this);
  button->setObjectName("acknowledgements");
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  QFont buttonFont = button->font();
  buttonFont.setPointSizeF(buttonFont.pointSizeF() * 0.85);
  button->setFont(buttonFont);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addWidget(button, 0, Qt::AlignHCenter);
  connect(button, &QPushButton::clicked, this, [open = std::move(openAcknowledgements)] {
    if (open) open();
  });

  // Sized from the content; the window cannot be resized.
  fitContent();
  // Needs the size set by fitContent(). The screen's centre minus the window's own gives the top
  // left corner: (959, 519) - (193, 199) = (766, 320).
  if (auto* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

bool AboutWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A menu bar put in (or rebuilt) asks for a new layout.
  if (event->type() == QEvent::LayoutRequest) fitContent();
  return handled;
}

// The width is the largest of the content's hint, 388 (300 plus two side margins of 44, as set in
// the constructor) and the menu bar's hint: content of 350 with a bar of 510 gives 510.
void AboutWindow::fitContent() {
  constexpr int kMinimumWidth = 300 + 2 * 44;
  QSize size = layout()->totalSizeHint();
  size.setWidth(std::max(size.width(), kMinimumWidth));
  // totalSizeHint() adds the menu bar's height but not its width, hence this separate step.
  if (auto* bar = layout()->menuBar()) size.setWidth(std::max(size.width(), bar->sizeHint().width()));
  // A layout request that leaves the size as it was ends here without setting the constraints
  // again.
  if (size != minimumSize() || size != maximumSize()) setFixedSize(size);
}

// acknowledgementsStyleSheet() finds the names Canvas, CanvasText and LinkText by plain text
// search, so one of these words used here for anything but a colour would be replaced too.
const char* const kAcknowledgementsStyleSheet = R"css(:root { color-scheme: light dark; }
body { font-family: -apple-system, system-ui, sans-serif; font-size: 13px; line-height: 1.55; color: CanvasText; background: Canvas; margin: 0; padding: 24px 28px 44px; -webkit-text-size-adjust: 100%; }
h1 { font-size: 16px; margin: 0 0 4px; }
h2 { font-size: 14px; margin: 30px 0 8px; padding-top: 14px; border-top: 1px solid color-mix(in srgb, CanvasText 15%, transparent); }
h3 { font-size: 12px; margin: 18px 0 6px; opacity: .9; }
p, li { font-size: 12px; }
a { color: LinkText; }
hr { border: none; margin: 28px 0; border-top: 1px solid color-mix(in srgb, CanvasText 15%, transparent); }
ul { padding-inline-start: 20px; margin: 6px 0; }
pre { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: 11px; line-height: 1.45; white-space: pre-wrap; word-wrap: break-word; background: color-mix(in srgb, CanvasText 6%, transparent); padding: 12px 14px; border-radius: 6px; }
code { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: 11px; background: color-mix(in srgb, CanvasText 8%, transparent); padding: 1px 5px; border-radius: 4px; }
pre code { background: none; padding: 0; font-size: inherit; }
table { border-collapse: collapse; width: 100%; font-size: 12px; margin: 12px 0; }
th, td { border: 1px solid color-mix(in srgb, CanvasText 18%, transparent); padding: 5px 9px; text-align: left; vertical-align: top; }
th { background: color-mix(in srgb, CanvasText 6%, transparent); font-weight: 600; }
blockquote { margin: 14px 0; padding: 2px 14px; opacity: .85; border-left: 3px solid color-mix(in srgb, CanvasText 20%, transparent); }
)css";

QString acknowledgementsStyleSheet(const QPalette& palette) {
  // Qt's rich text knows no CSS system colours; they become the palette's, so
  // the page follows the light or dark appearance all the same.
  QString sheet = kAcknowledgementsStyleSheet;
  // CanvasText goes before Canvas, which is its prefix: the other way round, a base of #1c1c1c
  // would turn it into #1c1c1cText.
  sheet.replace("CanvasText", palette.color(QPalette::Text).name());
  sheet.replace("Canvas", palette.color(QPalette::Base).name());
  sheet.replace("LinkText", palette.color(QPalette::Link).name());
  return sheet;
}

NoticesBrowser::NoticesBrowser(std::optional<std::string> document, std::function<void(const QUrl&)> openExternal,
                               QWidget* parent)
    : QTextBrowser(parent), openExternal_(std::move(openExternal)) {
  // From here on the callback is never empty, so follow() calls it unchecked.
  if (!openExternal_) openExternal_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // With links not opened by the browser, a click only emits anchorClicked, and follow() alone
  // decides.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // The default style sheet applies to HTML loaded after it is set, so this precedes setSource()
  // and setHtml(). The `this->` is needed because the parameter hides document(). The palette is
  // read once, here.
  this->document()->setDefaultStyleSheet(acknowledgementsStyleSheet(palette()));
  // Rich text ignores the body's padding; the document margin stands in.
  this->document()->setDocumentMargin(24);
  if (document) {
    setSource(QUrl::fromLocalFile(QString::fromStdString(*document)));
  } else {
    setHtml("<body><p>Acknowledgements are not available in this build.</p></body>");
  }
  connect(this, &QTextBrowser::anchorClicked, this, &NoticesBrowser::follow);
}

void NoticesBrowser::follow(const QUrl& url) {
  auto scheme = url.scheme().toLower();
  // Links with other schemes, such as mailto, match no branch below and are ignored.
  if (scheme == "http" || scheme == "https") {
    openExternal_(url);
    return;
  }
  // Anchors and other in-document links stay in the page; a link that would
  // leave the document's file is not followed.
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    scrollToAnchor(url.fragment());
  } else if (source().isLocalFile() && url.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment)) {
    scrollToAnchor(url.fragment());
  }
}

AcknowledgementsWindow::AcknowledgementsWindow(std::optional<std::string> document,
                                               std::function<void(const QUrl&)> openExternal,
                                               std::string frameStoreFile, QWidget* parent)
    : QWidget(parent, Qt::Window), frameStoreFile_(std::move(frameStoreFile)) {
  setObjectName("Acknowledgements");
  setWindowTitle("Acknowledgements");
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(680, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new NoticesBrowser(std::move(document), std::move(openExternal), this);
  layout->addWidget(browser_);

  auto store = frameStoreFile_.empty() ? WindowFrameStore::standard() : WindowFrameStore(frameStoreFile_);
  if (auto frame = store.frame("Acknowledgements")) {
    // The saved position is kept, while a size below the minimum is raised: 500 x 700 comes back
    // as 680 x 700.
    setGeometry(frame->x, frame->y, std::max(frame->width, 680), std::max(frame->height, 560));
  } else {
    resize(680, 560);
    if (auto* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  }
}

std::optional<std::string> AcknowledgementsWindow::bundledDocument() {
  auto file = ApplicationResources::moduleResources("ProjectApp") / "Acknowledgements.html";
  std::error_code error;
  // The error_code overload makes a path that cannot be examined count as no document instead of
  // throwing.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file.string();
}

void AcknowledgementsWindow::saveFrame() {
  // Geometry set before the window shows, such as the constructor's, is not stored.
  if (!isVisible()) return;
  auto store = frameStoreFile_.empty() ? WindowFrameStore::standard() : WindowFrameStore(frameStoreFile_);
  // geometry() leaves out the window manager's frame, as setGeometry() in the constructor does, so
  // saving and restoring does not shift the window.
  QRect frame = geometry();
  store.save("Acknowledgements", {frame.x(), frame.y(), frame.width(), frame.height()});
}

void AcknowledgementsWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  saveFrame();
}

void AcknowledgementsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  saveFrame();
}

}  // namespace pelora
