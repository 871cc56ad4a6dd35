/*
 * Builds the project window's content from the feature's state and swaps it when that state
 * changes in kind. ProjectWindowView observes a small key and rebuilds its single content widget
 * when the key changes, choosing the open project first, then the confirm screen, then a display
 * of the status. Migration progress takes a separate, rate-limited path that moves the existing
 * circle instead of rebuilding. The window also restarts the metadata upkeep with the prepared
 * storage and cancels it when destroyed.
 */
#include "ProjectStorageFeatureViews/StorageViews.h"

#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "AppWindowFeature/AppWindowController.h"
#include "AppWindowFeature/AppWindowFeature.h"
#include "FeatureStore/IndirectScope.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ProjectStorageFeatureViews/ProgressCircle.h"

namespace pelora {

namespace {

using Feature = ProjectStorageFeature;

// The width of the error and confirm panels.
constexpr int kPanelWidth = 460;

QLabel* wrappedLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Scales from the widget's own font, so a 10 point base gives a 16 point title.
QFont titleFont(const QFont& base) {
  QFont font = base;
  font.setPointSizeF(base.pointSizeF() * 1.6);
  font.setBold(true);
  return font;
}

QFont footnoteFont(const QFont& base) {
  QFont font = base;
  font.setPointSizeF(base.pointSizeF() * 0.85);
  return font;
}

// What decides the window's content: the presented project, the presented
// confirm screen, else the status.
struct ContentKey {
  // An identity of 0 means that nothing is presented.
  std::uint64_t editor = 0;
  std::uint64_t destination = 0;
  std::optional<Feature::Status> status;
  bool operator==(const ContentKey&) const = default;
};

// Returns at the first level that is present and leaves the lower ones at their defaults. A status
// change behind an open project therefore gives an equal key and does not rebuild the project's
// view.
ContentKey contentKey(const Feature::State& state) {
  ContentKey key;
  key.editor = state.project.editor.identity();
  if (key.editor) return key;
  key.destination = state.destination.identity();
  if (key.destination) return key;
  key.status = state.status;
  // The migration's progress moves the circle in place; only entering the
  // migration builds the display.
  if (auto* migrating = std::get_if<Feature::Status::migrating>(&key.status->value)) migrating->progress = 0;
  return key;
}

// Gives a fraction only while the migration display is what the window shows, following the same
// precedence as contentKey.
std::optional<double> migrationProgress(const Feature::State& state) {
  if (state.project.editor.identity() || state.destination.identity()) return std::nullopt;
  if (const auto* migrating = std::get_if<Feature::Status::migrating>(&state.status.value)) return migrating->progress;
  return std::nullopt;
}

// `progress`: the migration's fraction to start the circle at.
QWidget* statusDisplay(const Feature::Status& status, double progress, QWidget* parent) {
  return std::visit(
      [&](const auto& s) -> QWidget* {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Feature::Status::idle>) {
          auto* empty = new QWidget(parent);
          empty->setObjectName("idle");
          return empty;
        } else if constexpr (std::is_same_v<S, Feature::Status::loading>) {
          auto* spinner = new ProgressCircle(parent);
          spinner->setObjectName("loading");
          auto* faint = new QGraphicsOpacityEffect(spinner);
          faint->setOpacity(0.25);
          spinner->setGraphicsEffect(faint);
          return spinner;
        } else if constexpr (std::is_same_v<S, Feature::Status::migrating>) {
          auto* box = new QWidget(parent);
          // applyProgress recognises the display by this object name, so the two strings must stay
          // equal.
          box->setObjectName("migrating");
          auto* layout = new QVBoxLayout(box);
          auto* circle = new ProgressCircle(box);
          // Even a progress of 0 has to be set, since a circle without a fraction spins as
          // indeterminate.
          circle->setFraction(progress);
          layout->addWidget(circle, 0, Qt::AlignHCenter);
          layout->addWidget(wrappedLabel(QWidget::tr("Migrating Project Database"), box, "migratingLabel"), 0,
                            Qt::AlignHCenter);
          return box;
        } else {
          // The remaining status carries a storageError; a new status without that member would
          // fail to compile here and needs a branch of its own.
          return new StorageErrorView(s.storageError, parent);
        }
      },
      status.value);
}

}  // namespace

StorageErrorView::StorageErrorView(const ProjectStorageFeature::StorageError& error, QWidget* parent)
    : QWidget(parent) {
  setObjectName("StorageErrorView");
  // Wrapped texts take the panel's width; a fixed one keeps them readable.
  setFixedWidth(kPanelWidth);
  auto* layout = new QVBoxLayout(this);
  title_ = wrappedLabel(QString::fromStdString(error.title()), this, "title");
  title_->setFont(titleFont(font()));
  description_ = wrappedLabel(QString::fromStdString(error.description()), this, "description");
  layout->addWidget(title_);
  layout->addWidget(description_);
}

// Each pair of underscores toggles bold: in "a __b__ c" only the b becomes bold.
QString strongEmphasisHTML(const std::string& text) {
  QString html;
  bool strong = false;
  const QString plain = QString::fromStdString(text);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    if (plain.mid(i, 2) == "__") {
      html += strong ? "</b>" : "<b>";
      strong = !strong;
      // Steps over the second underscore of the pair; the loop itself steps over the first.
      ++i;
      continue;
    }
    // Escaping keeps characters such as an ampersand or an angle bracket in the text from being
    // read as markup.
    html += plain.mid(i, 1).toHtmlEscaped();
  }
  // Closes a bold run whose second pair of underscores is absent.
  if (strong) html += "</b>";
  return html;
}

ConfirmOpenView::ConfirmOpenView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  setObjectName("ConfirmOpenView");
  setFixedWidth(kPanelWidth);
  // The texts are taken from the state once, while the view is being built.
  const auto& state = view_.state();
  auto* layout = new QVBoxLayout(this);
  auto* title = wrappedLabel(tr(ConfirmOpenFeature::title), this, "title");
  title->setFont(titleFont(font()));
  layout->addWidget(title);
  // The compatibility sentence is nested here, so it appears only together with a channel
  // sentence.
  if (auto channel = ConfirmOpenFeature::channelSentence(state.policy)) {
    auto* label = wrappedLabel(strongEmphasisHTML(*channel), this, "channelSentence");
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);
    if (auto compatibility = ConfirmOpenFeature::compatibilitySentence(state.policy))
      layout->addWidget(wrappedLabel(QString::fromStdString(*compatibility), this, "compatibilitySentence"));
  }
  auto* warning = wrappedLabel(tr(ConfirmOpenFeature::warning), this, "warning");
  warning->setFont(footnoteFont(font()));
  layout->addWidget(warning);
  openAnyway_ = new QPushButton(tr(ConfirmOpenFeature::openAnywayTitle), this);
  openAnyway_->setObjectName("openAnyway");
  openAnyway_->setDefault(true);
  layout->addWidget(openAnyway_, 0, Qt::AlignHCenter);
  connect(openAnyway_, &QPushButton::clicked, this,
          [this] { view_.send(ConfirmOpenFeature::openAnywayTapped{}); });
}

ProjectWindowView::ProjectWindowView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  setObjectName("ProjectWindowView");
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Shows the last held-back fraction when no further update comes to do it.
  progressTimer_ = new QTimer(this);
  progressTimer_->setSingleShot(true);
  connect(progressTimer_, &QTimer::timeout, this, [this] { applyProgress(); });
  // The key only signals that something changed; rebuild reads the current state from the store
  // itself. The layout and the timer are created before this because the handlers use them.
  bindings_.observe(view_, this, contentKey, [](ProjectWindowView* self, const ContentKey&) { self->rebuild(); });
  bindings_.observe(view_, this, migrationProgress,
                    [](ProjectWindowView* self, const std::optional<double>& fraction) {
                      if (fraction) self->showProgress(*fraction);
                    });
  // The upkeep follows the prepared storage: one running for each value.
  bindings_.observe(view_, this, [](const Feature::State& state) { return state.preparedStorage; },
                    [](ProjectWindowView* self, const std::optional<PreparedStorage>&) {
                      // The previous upkeep is cancelled before the next is sent, and the new
                      // handle replaces the old one so that the destructor can cancel it.
                      self->upkeep_.cancel();
                      self->upkeep_ = self->view_.send(Feature::writeProjectMetadata{});
                    });
}

ProjectWindowView::~ProjectWindowView() { upkeep_.cancel(); }

ObservationToken installLightboxWhenProjectOpens(ProjectWindowView::View store, AppWindowController& controller) {
  using Feature = ProjectStorageFeature;
  // Shared by the copies of the callback, so closing the project and opening another does not
  // install the content twice.
  auto installed = std::make_shared<bool>(false);
  QPointer<AppWindowController> guard(&controller);
  return store.observe([](const Feature::State& state) { return bool(state.project.editor); },
                       [store, installed, guard](bool isOpen) {
                         if (!isOpen || *installed || !guard) return;
                         auto root = store.scope(&Feature::State::project, &Feature::project::action)
                                         .scopePresented(&ConfiguredProject::State::editor,
                                                         &ConfiguredProject::editor::action);
                         // The flag is still false here, so a later opening tries again.
                         if (!root) return;
                         *installed = true;
                         guard->setLightboxContent(scopeIndirect(*root, &ProjectFeature::State::appWindowFeature,
                                                               &ProjectFeature::appWindowFeature::action),
                                                   new ProjectLightboxView(*root));
                       });
}

// Limits how often the circle is redrawn. If 0.31 and 0.32 arrive soon after 0.30 was shown, the
// first starts the timer for the rest of the interval, the second only replaces the pending value,
// and the timer then shows 0.32. A fraction of 1 is shown at once.
void ProjectWindowView::showProgress(double fraction) {
  pendingProgress_ = fraction;
  if (fraction >= 1 || !progressShown_.isValid() || progressShown_.elapsed() >= progressInterval) {
    progressTimer_->stop();
    applyProgress();
  } else if (!progressTimer_->isActive()) {
    progressTimer_->start(int(progressInterval - progressShown_.elapsed()));
  }
}

void ProjectWindowView::applyProgress() {
  progressShown_.start();
  // The timer can fire after the content was replaced, so the current content is checked before a
  // circle is looked for.
  if (!content_ || content_->objectName() != QLatin1String("migrating")) return;
  if (auto* circle = content_->findChild<ProgressCircle*>()) circle->setFraction(pendingProgress_);
}

void ProjectWindowView::rebuild() {
  if (content_) {
    layout_->removeWidget(content_);
    // Deleted at once rather than later, so the old view is gone before its successor is built.
    delete content_;
    content_ = nullptr;
  }
  // The order of the checks here must match contentKey; otherwise a change could go unnoticed or
  // the wrong content be built.
  auto projectView = view_.scope(&Feature::State::project, &Feature::project::action)
                         .scopePresented(&ConfiguredProject::State::editor, &ConfiguredProject::editor::action);
  if (projectView) {
    // The open project is the window's whole content.
    content_ = new ProjectView(*projectView, this);
    layout_->addWidget(content_, 1);
    return;
  }
  if (auto destination = view_.scopePresented(&Feature::State::destination, &Feature::destination::action)) {
    auto confirm = destination->scopeCase<ConfirmOpenFeature::State>(&Feature::Destination::confirmOpen::action);
    // A destination that is not the confirm screen gets an empty widget, so content_ is set in
    // every branch.
    content_ = confirm ? static_cast<QWidget*>(new ConfirmOpenView(*confirm, this)) : new QWidget(this);
  } else {
    const auto& status = view_.state().status;
    const auto* migrating = std::get_if<Feature::Status::migrating>(&status.value);
    content_ = statusDisplay(status, migrating ? migrating->progress : 0, this);
    // The new circle already shows this fraction, so the interval counts from now and the next
    // update may have to wait.
    if (migrating) {
      pendingProgress_ = migrating->progress;
      progressShown_.start();
    }
  }
  // Unlike the project view, which fills the window, these displays keep their own size in the
  // centre.
  layout_->addWidget(content_, 1, Qt::AlignCenter);
}

}  // namespace pelora
