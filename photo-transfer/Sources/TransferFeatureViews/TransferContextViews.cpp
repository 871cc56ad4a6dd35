/*
 * Shows the transfer's tags and its follow-up step, and turns typing, the Tab key and menu picks
 * into actions sent to the store. Observers bring state back into the widgets, so the warning, the
 * placeholder and the menu's tick follow the state rather than the click. The path template is not
 * read from the store: the owner hands it over through setTemplate, which decides whether the tags
 * row shows and takes focus. The application picker starts in a directory worked out from the XDG
 * variables.
 */
#include "TransferFeatureViews/TransferContextViews.h"

#include <QActionGroup>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <cstdlib>

#include "DialogHelpers/FileOpenPanel.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {


// An unset and an empty variable both give the fallback. Empty segments are dropped: "/a::/b"
// yields "/a" and "/b", as the second segment starts and ends at 3. The loop ends once start
// passes the text's size, here at 7.
std::vector<std::string> splitPaths(const char* value, const char* fallback) {
  std::string text = value && *value ? value : fallback;
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace

// The first system data directory that has an "applications" folder wins. The user's own data
// directory is the last resort and is returned without checking that it exists.
URL applicationsDirectory() {
  for (const auto& base : splitPaths(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
    const QString folder = QString::fromStdString(base) + "/applications";
    if (QDir(folder).exists()) return URL::fileURL(folder.toStdString(), true);
  }
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string home = dataHome && *dataHome ? dataHome : QDir::homePath().toStdString() + "/.local/share";
  return URL::fileURL(home + "/applications", true);
}

TagsField::TagsField(TransferContextView view, QWidget* parent) : BorderedTextField(parent), view_(std::move(view)) {
  setAccessibleName(tr("Tags"));
}

// Tab is caught here because QWidget::event uses it to move the focus before keyPressEvent would
// see it. Returning true keeps the cursor in the field after accepting the suggestion; without
// one, or with a modifier, Tab moves on as usual.
bool TagsField::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && view_.state().suggestedTags()) {
      view_.send(TransferContextFeature::suggestedTagsAccepted{});
      return true;
    }
  }
  return BorderedTextField::event(event);
}

TransferContextTemplateFields::TransferContextTemplateFields(TransferContextView view, TransferPathTemplate pathTemplate,
                                                             QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* section = new PlainSection(this);
  layout->addWidget(section);
  row_ = new QWidget;
  auto* rowLayout = new QHBoxLayout(row_);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(10);
  auto* label = new QWidget(row_);
  label->setMinimumWidth(80);
  auto* labelLayout = new QHBoxLayout(label);
  labelLayout->setContentsMargins(0, 0, 0, 0);
  labelLayout->setSpacing(5);
  warning_ = new WarningIcon(label);
  labelLayout->addWidget(warning_);
  auto* token = new QLabel(QStringLiteral("{tags}"), label);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  token->setFont(mono);
  labelLayout->addWidget(token);
  labelLayout->addStretch(1);
  rowLayout->addWidget(label);
  field_ = new TagsField(view_, row_);
  rowLayout->addWidget(field_, 1);
  section->addContent(row_);

  // Typed text goes out as tagsChanged, and the state's tags come back into the field.
  bindings_.text(field_, view_, [](const TransferContextFeature::State& s) { return s.tags; },
                 [](std::string text) { return TransferContextFeature::Action(TransferContextFeature::tagsChanged{std::move(text)}); });
  bindings_.observe(view_, field_, [](const TransferContextFeature::State& s) { return s.tagsPlaceholder(); },
                    [](TagsField* field, const std::string& text) { field->setPlaceholderText(QString::fromStdString(text)); });
  bindings_.observe(view_, warning_, [](const TransferContextFeature::State& s) { return s.isTagsMissing(); },
                    [](WarningIcon* icon, bool missing) { icon->setVisible(missing); });
  // Must come last, since it uses row_ and field_. The widget is not visible yet, so the focus it
  // asks for waits for showEvent.
  setTemplate(std::move(pathTemplate));
}

void TransferContextTemplateFields::setTemplate(TransferPathTemplate pathTemplate) {
  // Compared before template_ is overwritten. Setting an equal template again leaves the focus
  // where it is; the first template counts as a change.
  const bool changed = !template_ || template_->rawValue != pathTemplate.rawValue;
  template_ = std::move(pathTemplate);
  const bool usesTags = template_->usesTags();
  row_->setVisible(usesTags);
  // The cursor goes to the field whenever a template that needs tags comes.
  if (changed && usesTags) {
    focusPending_ = true;
    if (isVisible()) takeFocus();
  }
}

void TransferContextTemplateFields::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (focusPending_) takeFocus();
}

void TransferContextTemplateFields::takeFocus() {
  // Cleared so that hiding and showing the widget again does not pull the focus back.
  focusPending_ = false;
  field_->setFocus(Qt::OtherFocusReason);
}

TransferContextNextStepSection::TransferContextNextStepSection(TransferContextView view, QWidget* parent)
    : ProminentMenuButton(parent), view_(std::move(view)) {
  setText(tr("Post Processing"));
  menu_ = new QMenu(this);
  setMenu(menu_);
  bindings_.observe(view_, this, [](const TransferContextFeature::State& s) { return s.nextStep; },
                    [](TransferContextNextStepSection* self, const auto&) { self->rebuildMenu(); });
  // The panel is driven by isChoosingApplication and reports its own opening or closing through
  // the same flag; the chosen URLs arrive as a separate success response.
  fileOpenPanel(
      this, view_, [](const TransferContextFeature::State& s) { return s.isChoosingApplication; },
      [](bool shown) { return TransferContextFeature::Action(TransferContextFeature::isChoosingApplication{shown}); },
      FileOpenPanelRequest{.identifier = "transfer:next:app",
                           .allowedExtensions = {"desktop"},
                           .directory = applicationsDirectory()},
      [](std::vector<URL> urls) { return TransferContextFeature::Action(TransferContextFeature::applicationImporterResponse{TransferContextFeature::ImporterResult::success(std::move(urls))}); });
}

void TransferContextNextStepSection::rebuildMenu() {
  const auto step = view_.state().nextStep;
  menu_->clear();
  menu_->addSection(tr("When Finished"));
  auto* group = new QActionGroup(menu_);
  // The entry equal to the current step is ticked, and no step matches "Do Nothing". The choice is
  // captured by value because the action outlives this call.
  auto add = [&](const QString& title, std::optional<TransferNextStep> choice) {
    auto* action = menu_->addAction(menuEntryText(title));
    action->setCheckable(true);
    action->setChecked(step == choice);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, choice] { view_.send(TransferContextFeature::nextStepChanged{choice}); });
  };
  add(tr("Do Nothing"), std::nullopt);
  add(tr("Show in File Manager"), TransferNextStep::reveal());
  menu_->addSeparator();
  if (step) {
    // A chosen application is listed only while it is the current step, so this entry is always
    // ticked.
    if (const auto* open = std::get_if<TransferNextStep::Open>(&step->value))
      add(tr("Open in ") + QString::fromStdString(TransferContextFeature::applicationName(open->application)), step);
  }
  // Without an application entry two separators meet here, which QMenu by default collapses into
  // one.
  menu_->addSeparator();
  // Kept out of the group and not checkable, so opening the picker leaves the current tick alone.
  auto* choose = menu_->addAction(tr("Choose Application\u2026"));
  connect(choose, &QAction::triggered, this, [this] { view_.send(TransferContextFeature::chooseApplicationButtonTapped{}); });
}

}  // namespace pelora
