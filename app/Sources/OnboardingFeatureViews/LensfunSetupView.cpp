/*
 * Builds the lens data panel and keeps it in step with the store. The check box is bound in both
 * directions, while a single observer turns the status and the use of system data into the
 * progress bar, the icon, the toggle's label and the paragraph. The failure alert has a host of
 * its own. Apart from the store, palette changes and showing the panel both lead to
 * applyLinkColor, which copies the highlight colour to the paragraph's link role.
 */
#include "OnboardingFeatureViews/LensfunSetupView.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "OnboardingFeatureViews/OnboardingStyle.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace Style = OnboardingStyle;

namespace {

constexpr const char* kLensfunSite = "https://lensfun.github.io/";

}  // namespace

// The header only declares this class, so code outside can hold a pointer to it but not call it.
// It shows itself for the two finished states and hides for the others.
class LensfunSetupView::StatusIcon final : public QWidget {
 public:
  explicit StatusIcon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lensfunStatusIcon"));
    setFixedSize(Style::statusIconSize, Style::statusIconSize);
  }
  void setStatus(LensfunSetupFeature::Status status) {
    status_ = status;
    // The name and the visibility follow the same two states. When hidden, the icon takes no room
    // in the layout, which leaves its place to the progress bar.
    setAccessibleName(status == LensfunSetupFeature::Status::success ? Style::localized("Installed")
                      : status == LensfunSetupFeature::Status::error ? Style::localized("Failed")
                                                                     : QString());
    setVisible(status == LensfunSetupFeature::Status::success || status == LensfunSetupFeature::Status::error);
    // Going straight from success to error leaves the visibility as it was, so the new symbol
    // needs its own repaint.
    update();
  }
  LensfunSetupFeature::Status status() const { return status_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tint is looked up at each paint instead of being stored, so a repaint is enough to pick
    // up a new one.
    if (status_ == LensfunSetupFeature::Status::success)
      Style::paintSymbol(painter, "checkmark.circle.fill", QRectF(rect()), styleEnvironment(this).tint());
    else if (status_ == LensfunSetupFeature::Status::error)
      Style::paintSymbol(painter, "exclamationmark.triangle.fill", QRectF(rect()), Color::warningOrange());
  }

 private:
  LensfunSetupFeature::Status status_ = LensfunSetupFeature::Status::missing;
};

LensfunSetupView::LensfunSetupView(LensfunSetupStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("lensfunSetupView"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);

  auto* row = new QHBoxLayout;
  toggle_ = new QCheckBox(Style::localized("Install Lensfun"), this);
  toggle_->setObjectName(QStringLiteral("installLensfunToggle"));
  toggle_->setFont(Style::bodyFont());
  row->addWidget(toggle_);
  // The bar and the icon share one place beside the toggle. At most one of them shows: the bar
  // while installing, the icon after success or failure.
  auto* status = new QVBoxLayout;
  status->setSpacing(Style::lensStatusSpacing);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("lensfunProgress"));
  // An empty range makes Qt show a busy indicator, since no percentage is reported here.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedSize(40, 6);
  icon_ = new StatusIcon(this);
  status->addWidget(progress_);
  status->addWidget(icon_);
  row->addLayout(status);
  row->addStretch();
  column->addLayout(row);

  paragraph_ = new QLabel(this);
  paragraph_->setObjectName(QStringLiteral("lensfunParagraph"));
  paragraph_->setTextFormat(Qt::RichText);
  paragraph_->setWordWrap(true);
  paragraph_->setFont(Style::bodyFont());
  // If QLabel opened links by itself, it would not emit linkActivated and the handler below would
  // never run.
  paragraph_->setOpenExternalLinks(false);

  // Links can be clicked, but the text cannot be selected.
  paragraph_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(paragraph_, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  column->addWidget(paragraph_);

  // The state sets the check mark, and a click sends the new value as an action.
  bindings_.checked(
      toggle_, store_, [](const LensfunSetupFeature::State& s) { return s.isInstallEnabled; },
      [](bool on) { return LensfunSetupFeature::Action{LensfunSetupFeature::isInstallToggled{on}}; });
  // The two values travel as one pair because the icon depends on both: "missing" shows as success
  // when the system's data is in use, and as no icon otherwise. A change of either one refreshes
  // the whole panel.
  bindings_.observe(
      store_, this, [](const LensfunSetupFeature::State& s) { return std::pair(s.status, s.usesSystemData); },
      [this](QWidget*, std::pair<LensfunSetupFeature::Status, bool> value) {
        const auto [status, system] = value;
        progress_->setVisible(status == LensfunSetupFeature::Status::installing);
        // The computer's own data is installed, and in use, until an update
        // says otherwise.
        icon_->setStatus(system && status == LensfunSetupFeature::Status::missing
                             ? LensfunSetupFeature::Status::success
                             : status);
        toggle_->setText(Style::localized(system ? "Update Lensfun" : "Install Lensfun"));
        // The link in the accent colour, as in the settings: the palette's
        // link blue is unreadable on the dark backdrop.
        const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2\">Lensfun</a>")
                                 .arg(QString::fromLatin1(kLensfunSite), Color::accentGreen().qColor().name());
        // The link is filled in after translation, so translated texts carry only the %1 and no
        // markup.
        paragraph_->setText(
            system ? Style::localized("Pelora uses %1, a 3rd party tool for lens correction. The Lensfun data installed "
                                      "on this computer is in use. Updating Lensfun will download newer XML files and "
                                      "store them in the application's data folder.")
                         .arg(link)
                   : Style::localized("Pelora uses %1, a 3rd party tool for lens correction. Installing Lensfun will "
                                      "download XML files and store them in the application's data folder.")
                         .arg(link));
      });
  alertHost_ = makeAlertHost(store_, &LensfunSetupFeature::State::alert, &LensfunSetupFeature::alert::action, this);
  // Attached last, when the widgets, bindings and alert host are in place for any state the task
  // brings.
  attachTask(this, store_, LensfunSetupFeature::Action{LensfunSetupFeature::task{}});
}

LensfunSetupView::~LensfunSetupView() = default;

void LensfunSetupView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colour is set on the label and not on this panel, so it raises no further palette change
  // here and cannot loop.
  if (event->type() == QEvent::PaletteChange) applyLinkColor();
}

void LensfunSetupView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Checks again on every showing; when the colour already matches, applyLinkColor returns early.
  applyLinkColor();
}

// The link in the scheme's tint, which reaches the panel with its palette.
void LensfunSetupView::applyLinkColor() {
  const QColor tint = palette().color(QPalette::Highlight);
  if (paragraph_->palette().color(QPalette::Link) == tint) return;
  // setPalette takes a whole palette, so the label's own is copied and only its link role
  // replaced.
  QPalette links = paragraph_->palette();
  links.setColor(QPalette::Link, tint);
  paragraph_->setPalette(links);
}

// Null until the constructor has made the host; afterwards the host's widget.
QWidget* LensfunSetupView::alert() const { return alertHost_ ? alertHost_->widget() : nullptr; }

}  // namespace pelora
