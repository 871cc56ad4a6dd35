/*
 * Builds a form with a single section and redraws its changing parts from the feature state. The
 * buttons and menu items only send actions; installing, reloading and revealing files happen
 * behind the store, and their outcome comes back as a status and a response. The observer at the
 * end of the constructor turns that pair into visibility, texts and enabled states, with
 * lensfunSourceText wording the line about the data in use. Links are the exception: they open
 * directly through QDesktopServices and do not pass through the store.
 */
#include "SettingsFeatureViews/LensCorrectionsView.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

const char* const lensfunProjectURL = "https://lensfun.github.io/";
const char* const lensfunDocumentationURL = "https://docs.pelora.app/lens-corrections#lensfun";

namespace {

// "In use: the system’s Lensfun data in /usr/share/lensfun/version_1, of 20
// February 2022." The date is the data's, in UTC.
QString lensfunSourceText(const LensfunInstallationResponse& response) {
  // Without a source there is nothing to describe, and the empty string makes the observer hide
  // the line.
  if (!response.source) return {};
  QString text = *response.source == LensfunInstallationResponse::Source::system
                     ? QStringLiteral("In use: the system\u2019s Lensfun data")
                     : QStringLiteral("In use: the downloaded Lensfun data");
  // The folder is named for the system's data alone; for downloaded data the sentence goes
  // straight on to the date.
  if (response.databaseURL && *response.source == LensfunInstallationResponse::Source::system) {
    // Trailing slashes are removed, so "/usr/share/lensfun/" reads "/usr/share/lensfun"; the size
    // test keeps a lone "/" from becoming empty.
    QString folder = QString::fromStdString(response.databaseURL->fileSystemPath());
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    text += QStringLiteral(" in ") + folder;
  }
  // A missing, zero or negative timestamp leaves the date out, so the sentence never shows 1
  // January 1970 for an unset value.
  if (response.databaseTimestamp && *response.databaseTimestamp > 0) {
    // UTC gives the same day on every machine: 1645315200 is midnight on 20 February 2022, which
    // local time west of Greenwich would show as the 19th.
    const QDate date = QDateTime::fromSecsSinceEpoch(*response.databaseTimestamp, Qt::UTC).date();
    // The locale is fixed to English so that the month's name fits the English sentence around it,
    // whatever the desktop's language.
    text += QStringLiteral(", of ") + QLocale(QLocale::English).toString(date, QStringLiteral("d MMMM yyyy"));
  }
  return text + u'.';
}

// A text with links, which open in the desktop's browser.
QLabel* linkedText(const QString& html, QWidget* parent) {
  // The argument is read as markup, so plain text placed in it must be escaped first, as link does
  // with its title.
  auto* label = new QLabel(html, parent);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  // QLabel emits linkActivated only while it does not open links itself, so turning this on would
  // bypass the handler below.
  label->setOpenExternalLinks(false);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

// In the accent colour: the palette's link blue is unreadable on the dark form.
QString link(const QString& title, const char* url) {
  // The three values are filled in by one arg call, so a percent sign in the address or title is
  // not taken for a placeholder. The title is escaped but the address is not, so it must already
  // be fit for an attribute.
  return QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
      .arg(QString::fromUtf8(url), Color::accentGreen().qColor().name(), title.toHtmlEscaped());
}

QColor color(const SRGBColor& c) { return c.qColor(); }

}  // namespace

LensCorrectionsView::LensCorrectionsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("LensCorrectionsView"));
  applySettingsStyle(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* form = new QWidget;
  form->setAutoFillBackground(false);
  scroll->setWidget(form);
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(20, 20, 20, 20);

  auto* section = new SettingsFormSection(QStringLiteral("Lens Corrections"), form);
  introduction_ = linkedText(
      QStringLiteral("<p>Pelora supports lens correction data provided by the %1. Installing Lensfun Data will "
                     "download XML files from GitHub and store them in the application\u2019s data folder.</p>"
                     "<p>Lens corrections are matched to images during import. You may need to re-import after "
                     "installing or updating lens correction data.</p>")
          .arg(link(QStringLiteral("Lensfun Library"), lensfunProjectURL)),
      section);
  section->addRow(introduction_);

  auto* row = new QWidget(section);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(10);
  install_ = new QPushButton(QStringLiteral("Install Lensfun Data"), row);
  rowLayout->addWidget(install_, 0, Qt::AlignVCenter);
  busy_ = new QProgressBar(row);
  busy_->setObjectName(QStringLiteral("busyIndicator"));
  // An equal minimum and maximum of 0 puts the bar in its indeterminate state, as no progress
  // figure is available to show.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setFixedSize(48, 10);
  rowLayout->addWidget(busy_, 0, Qt::AlignVCenter);
  auto* installedTitle = new QLabel(QStringLiteral("Installed"), row);
  installedTitle->setTextFormat(Qt::PlainText);
  installed_ = iconLabel(new SymbolIcon("checkmark", color(Color::accentGreen()), row), installedTitle, row);
  rowLayout->addWidget(installed_, 0, Qt::AlignVCenter);
  failure_ = new QLabel(row);
  failure_->setTextFormat(Qt::PlainText);
  QPalette orange = failure_->palette();
  // Only the text colour is replaced in a copy of the label's palette; its other roles stay as
  // they were.
  orange.setColor(QPalette::WindowText, color(Color::warningOrange()));
  failure_->setPalette(orange);
  rowLayout->addWidget(failure_, 0, Qt::AlignVCenter);
  rowLayout->addStretch();

  advanced_ = new QToolButton(row);
  advanced_->setText(QStringLiteral("Advanced"));
  // A click opens the menu at once, since the button has no action of its own.
  advanced_->setPopupMode(QToolButton::InstantPopup);
  advanced_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  hierarchicalForegroundStyle(advanced_, HierarchicalLevel::secondary);
  // setMenu does not take ownership, so the menu is made a child of the button and goes away with
  // it.
  auto* menu = new QMenu(advanced_);
  revealInFileManager_ = menu->addAction(QStringLiteral("Show in File Manager"));
  reload_ = menu->addAction(QStringLiteral("Reload Files"));
  advanced_->setMenu(menu);
  advanced_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  rowLayout->addWidget(advanced_, 0, Qt::AlignVCenter);
  section->addRow(row);

  source_ = new QLabel(section);
  source_->setTextFormat(Qt::PlainText);
  source_->setWordWrap(true);
  hierarchicalForegroundStyle(source_, HierarchicalLevel::secondary);
  section->addRow(source_);

  documentation_ = linkedText(QStringLiteral("You may add additional lens profiles, modify existing, or update to a "
                                             "newer version of Lensfun Data. %1 to learn more.")
                                  .arg(link(QStringLiteral("See the docs"), lensfunDocumentationURL)),
                              section);
  hierarchicalForegroundStyle(documentation_, HierarchicalLevel::secondary);
  documentation_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  section->setFooter(documentation_);
  formLayout->addWidget(section);
  formLayout->addStretch();

  // The handlers change no widget themselves: the bar, for instance, appears only once the status
  // has come back through the observer. With this as context object the connections end with the
  // view.
  connect(install_, &QPushButton::clicked, this,
          [this] { store_.send(LensCorrectionsFeature::installButtonTapped{}); });
  connect(revealInFileManager_, &QAction::triggered, this,
          [this] { store_.send(LensCorrectionsFeature::revealInFileManagerButtonTapped{}); });
  connect(reload_, &QAction::triggered, this, [this] { store_.send(LensCorrectionsFeature::reloadButtonTapped{}); });

  // The whole state is observed because the display combines the status with the response. The
  // handler writes to most of the widgets above, so it is registered after they exist.
  token_ = store_.observe([](const LensCorrectionsFeature::State& s) { return s; },
                          [this](const LensCorrectionsFeature::State& s) {
                            using Status = LensCorrectionsFeature::InstallationStatus;
                            install_->setText(QString::fromStdString(s.installButtonTitle()));
                            // A missing status counts as busy. Comparing an empty optional with a
                            // value is false, so in that state the bar shows while the installed
                            // mark and the failure label stay hidden.
                            busy_->setVisible(!s.status || *s.status == Status::installing);
                            installed_->setVisible(s.status == Status::installed);
                            // Both failures share one label. Its text is set in every state, but
                            // the second wording is visible only for reloadError, since the label
                            // is hidden for the others.
                            failure_->setVisible(s.status == Status::installError || s.status == Status::reloadError);
                            failure_->setText(s.status == Status::installError ? QStringLiteral("Installation Failed")
                                                                               : QStringLiteral("Loading Files Failed"));
                            // This depends on the response alone, so the folder can still be shown
                            // after a failed reload if a response is present.
                            revealInFileManager_->setEnabled(s.response.has_value());
                            // The line needs both the installed status and a response, so it
                            // disappears during a new installation even if an earlier response is
                            // still held.
                            const QString source = s.status == Status::installed && s.response
                                                       ? lensfunSourceText(*s.response)
                                                       : QString();
                            source_->setText(source);
                            source_->setVisible(!source.isEmpty());
                          });
  // Asked each time the pane is shown; leaving it drops the answer.
  attachTask(this, store_, LensCorrectionsFeature::Action{LensCorrectionsFeature::task{}});
}

}  // namespace pelora
