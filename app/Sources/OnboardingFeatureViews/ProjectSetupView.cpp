/*
 * Shows the projects folder and lets the user change it, with the store as the sole source of what
 * is on screen. Bindings carry the message, the progress, the path and the panel's presence from
 * state to widgets, while clicks and panel results go back as actions. A click therefore does not
 * open the panel itself: it sends an action, and presentPanel runs when isDirectoryPickerPresented
 * changes. The panel's own layout is kept apart from that state, as a preference read before
 * opening and written when the user finishes.
 */
#include "OnboardingFeatureViews/ProjectSetupView.h"

#include <QByteArray>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "Dependencies/Dependencies.h"
#include "FeatureStoreQt/ViewTask.h"
#include "OnboardingFeatureViews/OnboardingStyle.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"
#include "SharedState/UserPreferences.h"

namespace pelora {

namespace Style = OnboardingStyle;

namespace {

// Where the folder panel keeps what it remembers (its last folder, its
// view) between runs.
constexpr const char* kPanelStateKey = "onboardingProjectTemplate";

// The folder the configuration roots new projects in, as a path.
std::optional<std::string> rootPath(const ProjectSetupFeature::State& state) {
  const auto configuration = state.configuration.get();
  // No configuration means no path: the box is then empty and the panel keeps its restored folder.
  if (!configuration) return std::nullopt;
  return configuration->rootURL().path();
}

QByteArray storedPanelState() {
  const auto text = dependency<UserPreferencesKey>()->text(kPanelStateKey);
  if (!text) return {};
  // With exceptions off, malformed text parses to a discarded value. That is not a string, so it
  // ends in the same empty result as a missing preference or another JSON type.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_string()) return {};
  return QByteArray::fromBase64(QByteArray::fromStdString(json.get<std::string>()));
}

void storePanelState(const QByteArray& state) {
  // The state is binary, so it is stored as Base64 inside a JSON string; storedPanelState undoes
  // the two steps in reverse.
  dependency<UserPreferencesKey>()->setText(kPanelStateKey, nlohmann::json(state.toBase64().toStdString()).dump());
}

}  // namespace

std::string abbreviatingHome(const std::string& path, const std::string& home) {
  // With "/" as home, the root folder itself would turn into "~", so such a home is not
  // abbreviated.
  if (home.empty() || home == "/") return path;
  if (path == home) return "~";
  // The character after the prefix must be a slash. With home "/home/u", "/home/u/Photos" becomes
  // "~/Photos", but "/home/u2/Photos" stays as it is.
  if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

ProjectSetupView::LocationButton::LocationButton(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("locationButton"));
  setFlat(true);
  setAutoDefault(false);
  // A click on the box leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(Style::monospacedFont());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProjectSetupView::LocationButton::setPath(std::optional<QString> path) {
  path_ = std::move(path);
  // The tooltip holds the path uncut, as the painted text may have lost its middle.
  setToolTip(path_.value_or(QString()));
  update();
}

QString ProjectSetupView::LocationButton::shownPath() const {
  if (!path_) return {};
  // Padding on both sides, the symbol and a gap of 8 take 40 in all, so a box 460 wide leaves 420
  // for text. Below 40 the result is negative, hence the clamp to 0 in the next line. paintEvent
  // reserves the same room, so the two must change together.
  const int room = width() - 2 * Style::pathBoxPadding - Style::statusIconSize - 8;
  return fontMetrics().elidedText(*path_, Qt::ElideMiddle, std::max(room, 0));
}

// The hint ignores the path, so a long one is elided and does not widen the page.
QSize ProjectSetupView::LocationButton::sizeHint() const {
  return {Style::columnMaximumWidth, fontMetrics().height() + 2 * Style::pathBoxPadding};
}

QSize ProjectSetupView::LocationButton::minimumSizeHint() const { return {80, sizeHint().height()}; }

void ProjectSetupView::LocationButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(rect()), Style::pathBoxRadius), QColor(Color::warmWhite()));
  const QColor ink = Color::gray08();
  const QRect inner =
      rect().adjusted(Style::pathBoxPadding, Style::pathBoxPadding, -Style::pathBoxPadding, -Style::pathBoxPadding);
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(inner.adjusted(0, 0, -(Style::statusIconSize + 8), 0), Qt::AlignLeft | Qt::AlignVCenter,
                   shownPath());
  // QRect::right() is the last pixel inside, one less than the true edge, which the + 1 makes up
  // for. In a box 460 wide inner.right() is 451, so the symbol spans 436 to 452, exactly the
  // padding of 8 from the edge.
  const QRectF symbol(inner.right() - Style::statusIconSize + 1, inner.center().y() - Style::statusIconSize / 2.0 + 0.5,
                      Style::statusIconSize, Style::statusIconSize);
  Style::paintSymbol(painter, "folder", symbol, ink);
}

ProjectSetupView::ProjectSetupView(ProjectSetupStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("projectSetupView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setSpacing(Style::projectSpacing);
  outer->addLayout(column);

  // The heading: "Projects" with the progress while the status is unknown,
  // and the message under it.
  auto* heading = new QVBoxLayout;
  auto* titleRow = new QHBoxLayout;
  auto* title = new QLabel(Style::localized("Projects"), this);
  title->setObjectName(QStringLiteral("projectsHeading"));
  title->setFont(Style::bodyFont());
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("projectsProgress"));
  // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedSize(40, 6);
  QSizePolicy keepRoom = progress_->sizePolicy();
  // The hidden bar keeps its space, so the heading row does not shift as the status changes.
  keepRoom.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keepRoom);
  titleRow->addWidget(title);
  titleRow->addWidget(progress_);
  titleRow->addStretch();
  heading->addLayout(titleRow);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("projectsMessage"));
  // Plain text keeps any markup-like characters in a message from being read as formatting.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setFont(Style::captionFont());
  QPalette warning = message_->palette();
  warning.setColor(QPalette::WindowText, Color::warningOrange());
  message_->setPalette(warning);
  heading->addWidget(message_);
  column->addLayout(heading);

  location_ = new LocationButton(this);
  column->addWidget(location_);

  auto* description = new QLabel(
      Style::localized("Pelora organizes your work into projects, which are stored in the folder above. Each project "
                       "contains edits and culling decisions for a set of photos. Your RAW files are never moved or "
                       "modified."),
      this);
  description->setObjectName(QStringLiteral("projectsDescription"));
  description->setWordWrap(true);
  description->setFont(Style::bodyFont());
  column->addWidget(description);

  bindings_.observe(
      store_, message_, [](const ProjectSetupFeature::State& s) { return s.message(); },
      [](QLabel* label, const std::optional<std::string>& text) {
        label->setText(QString::fromStdString(text.value_or(std::string())));
        // Hidden without a message, so the label takes no room above the path box.
        label->setVisible(text.has_value());
      });
  bindings_.observe(
      store_, progress_,
      [](const ProjectSetupFeature::State& s) {
        // A message takes precedence: a pending status that already has something to report shows
        // no progress.
        return s.pathBindingStatus == PathBindingStatus(PathBindingStatus::Pending{}) && !s.message();
      },
      [](QProgressBar* bar, bool visible) { bar->setVisible(visible); });
  bindings_.observe(
      store_, location_,
      [](const ProjectSetupFeature::State& s) {
        const auto path = rootPath(s);
        if (!path) return std::optional<std::string>();
        // The shortened form is for display only; presentPanel reads the full path from the state.
        return std::optional(abbreviatingHome(*path, QDir::homePath().toStdString()));
      },
      [](LocationButton* button, const std::optional<std::string>& path) {
        button->setPath(path ? std::optional(QString::fromStdString(*path)) : std::nullopt);
      });
  bindings_.observe(
      store_, this, [](const ProjectSetupFeature::State& s) { return s.isDirectoryPickerPresented; },
      [this](QWidget*, bool presented) { presentPanel(presented); });
  connect(location_, &QPushButton::clicked, this, [this] { store_.send(ProjectSetupFeature::locationButtonTapped{}); });
  attachTask(this, store_, ProjectSetupFeature::Action{ProjectSetupFeature::task{}});
}

ProjectSetupView::~ProjectSetupView() = default;

QFileDialog* ProjectSetupView::folderPanel() const { return panel_.data(); }

void ProjectSetupView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window
  // returns. They are not a new appearance, so only shows made by the application send the action,
  // again after each hide and show.
  if (!event->spontaneous()) store_.send(ProjectSetupFeature::onAppear{});
}

void ProjectSetupView::presentPanel(bool presented) {
  if (!presented) {
    if (panel_) {
      QFileDialog* panel = panel_;
      // Cleared before close(), because closing a visible dialog emits finished at once. The
      // handler below then sees that this panel is no longer current and returns, so a dismissal
      // by the state is not reported back as a cancel.
      panel_ = nullptr;
      panel->close();
      panel->deleteLater();
    }
    return;
  }
  // A second request while a panel is open keeps that panel.
  if (panel_) return;
  auto* panel = new QFileDialog(window(), Style::localized("Choose Projects Folder"));
  panel->setObjectName(QStringLiteral("projectsFolderPanel"));
  // Restoring also brings back the last folder, so it comes before setDirectory, which lets the
  // configured folder win when there is one.
  panel->restoreState(storedPanelState());
  panel->setFileMode(QFileDialog::Directory);
  panel->setOption(QFileDialog::ShowDirsOnly);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setLabelText(QFileDialog::Accept, Style::localized("Choose"));
  panel->setWindowModality(Qt::WindowModal);
  if (const auto path = rootPath(store_.state())) panel->setDirectory(QString::fromStdString(*path));
  panel_ = panel;
  connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
    if (panel_ != panel) return;  // closed because the state said so
    // Saved on cancel as well as on accept, so a changed view or folder is remembered either way.
    storePanelState(panel->saveState());
    // Cleared before an action is sent: when the state then withdraws the presentation,
    // presentPanel(false) finds nothing to close.
    panel_ = nullptr;
    // Deletion waits for the event loop, so selectedFiles() can still be read further down.
    panel->deleteLater();
    if (result != QDialog::Accepted) {
      store_.send(ProjectSetupFeature::fileImporterCancelled{});
      return;
    }
    std::vector<URL> urls;
    for (const QString& file : panel->selectedFiles())
      urls.push_back(URL::fileURL(file.toStdString(), DirectoryHint::isDirectory));
    store_.send(ProjectSetupFeature::fileImporterResult{TaskResult<std::vector<URL>>::success(std::move(urls))});
  });
  // open() returns at once; the outcome arrives through the finished handler connected above.
  panel->open();
}

}  // namespace pelora
