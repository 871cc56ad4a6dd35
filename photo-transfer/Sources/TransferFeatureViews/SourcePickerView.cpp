/*
 * Shows the chosen source on a menu button and offers the other sources in its menu. The
 * constructor builds the widgets and sets up three bindings: one for the label and the warning,
 * one that swaps the busy indicator for the button, and one that rebuilds the menu. Menu entries
 * send actions to the store and do not touch the label, which changes when the selected source in
 * the state does. SourceLabel turns a source into plain text and an icon without needing a widget,
 * while the context menu is made afresh for each request.
 */
#include "TransferFeatureViews/SourcePickerView.h"

#include <QMenu>
#include <QVBoxLayout>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "DialogHelpers/FileOpenPanel.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {


std::string volumeTitle(const SourceVolume& volume) {
  return volume.name ? *volume.name : volume.url.lastPathComponent();
}
std::string cameraTitle(const ConnectedCamera& camera) { return camera.name ? *camera.name : "Camera"; }
// The percent-encoded path of a URL.
std::string encodedPath(const URL& url) { return std::string(url.encodedPath()); }

}  // namespace

// Picks the label by the alternative the source holds. The last branch takes whatever is neither a
// folder nor a volume, so a new alternative would land there and fail to compile unless it had a
// camera and a slotName.
SourceLabel SourceLabel::of(const SourcePickerFeature::SelectedSource& source) {
  return std::visit(
      [](const auto& s) -> SourceLabel {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, SourcePickerFeature::SelectedSource::Folder>) {
          return {drawFolderSymbol, s.url.lastPathComponent(), s.url.fileSystemPath(), encodedPath(s.url)};
        } else if constexpr (std::is_same_v<S, SourcePickerFeature::SelectedSource::Volume>) {
          // Used space is the total less the available bytes: 64,000,000,000 in total with
          // 24,000,000,000 available gives 40,000,000,000 used. If either number is unknown the
          // subtitle stays unset, and the label has one line.
          std::optional<std::string> usage;
          if (s.volume.totalCapacity && s.volume.availableCapacity)
            usage = formatByteCount(*s.volume.totalCapacity - *s.volume.availableCapacity) + " used of " +
                    formatByteCount(*s.volume.totalCapacity);
          return {drawCardSymbol, volumeTitle(s.volume), usage, encodedPath(s.volume.url)};
        } else {
          return {drawCameraSymbol, cameraTitle(s.camera), s.slotName ? *s.slotName : "All card slots", std::nullopt};
        }
      },
      source.value);
}

SourceLabel SourceLabel::none() { return {drawUnknownCardSymbol, "Choose Source", std::nullopt, std::nullopt}; }

SourcePickerView::SourcePickerView(View view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* section = new PlainSection(this);
  layout->addWidget(section);
  warning_ = new WarningIcon;
  section->addHeaderItem(warning_);
  section->addHeaderText(tr("Copy from Source"));
  busy_ = new BusyIndicator;
  section->addContent(busy_);
  menu_ = new TargetMenuButton;
  sourceMenu_ = new QMenu(menu_);
  menu_->setMenu(sourceMenu_);
  menu_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(menu_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    if (auto* context = makeContextMenu(this)) {
      // popup returns at once, so the menu must outlive this handler and cannot be a local object.
      // Its parent is the whole view, and without this attribute each right click would leave
      // another menu alive until the view is destroyed.
      context->setAttribute(Qt::WA_DeleteOnClose);
      context->popup(menu_->mapToGlobal(point));
    }
  });
  section->addContent(menu_);

  bindings_.observe(view_, this, [](const SourcePickerFeature::State& s) { return s.selectedSource(); },
                    [](SourcePickerView* self, const std::optional<SourcePickerFeature::SelectedSource>& source) {
                      self->warning_->setVisible(!source);
                      const auto label = source ? SourceLabel::of(*source) : SourceLabel::none();
                      self->menu_->setLabel(label.icon, QString::fromStdString(label.title),
                                            label.subtitle ? std::optional(QString::fromStdString(*label.subtitle))
                                                           : std::nullopt);
                      self->menu_->setToolTip(label.toolTip ? QString::fromStdString(*label.toolTip) : QString());
                    });
  // No volumes value means that cards have not been listed yet, which differs from an empty list.
  // An empty list counts as listed: the button appears, and its menu says that no cards were
  // detected.
  bindings_.observe(view_, this, [](const SourcePickerFeature::State& s) { return s.volumes.has_value(); },
                    [](SourcePickerView* self, bool listed) {
                      self->busy_->setVisible(!listed);
                      self->menu_->setVisible(listed);
                    });
  // The four lists rebuildMenu reads. The selection is not among them because the menu marks no
  // entry as chosen.
  bindings_.observe(view_, this,
                    [](const SourcePickerFeature::State& s) { return std::make_tuple(s.volumes, s.cameras, s.slotNames, s.folders); },
                    [](SourcePickerView* self, const auto&) { self->rebuildMenu(); });
  // The panel is driven by the state's isChoosingFolder flag. The second function turns a change
  // of visibility into an action, and the last one wraps the chosen URLs as a successful importer
  // response.
  fileOpenPanel(
      this, view_, [](const SourcePickerFeature::State& s) { return s.isChoosingFolder; },
      [](bool shown) { return SourcePickerFeature::Action(SourcePickerFeature::isChoosingFolder{shown}); },
      FileOpenPanelRequest{.identifier = "transfer:src", .choosesDirectories = true},
      [](std::vector<URL> urls) { return SourcePickerFeature::Action(SourcePickerFeature::sourceImporterResponse{SourcePickerFeature::ImporterResult::success(std::move(urls))}); });
  attachTask(this, view_, SourcePickerFeature::Action(SourcePickerFeature::task{}));
  attachTask(this, view_, SourcePickerFeature::Action(SourcePickerFeature::camerasTask{}));
}

void SourcePickerView::rebuildMenu() {
  const auto& state = view_.state();
  sourceMenu_->clear();
  const QColor color = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  // The action is copied into the connection because an entry is triggered long after this
  // function and its locals are gone.
  auto entry = [&](SymbolDrawing icon, const std::string& title, SourcePickerFeature::Action action) {
    auto* item = sourceMenu_->addAction(symbolIcon(icon, color), menuEntryText(title));
    connect(item, &QAction::triggered, this, [this, action] { view_.send(action); });
  };
  // The conditional yields a temporary vector, a copy of the state's list or an empty one, and
  // binding it to a const reference keeps it alive to the end of the function.
  const auto& volumes = state.volumes ? *state.volumes : std::vector<SourceVolume>{};
  if (volumes.empty()) {
    sourceMenu_->addAction(tr("No SD cards detected"))->setEnabled(false);
  } else {
    sourceMenu_->addSection(tr("SD Cards"));
    for (const auto& volume : volumes) entry(drawCardSymbol, volumeTitle(volume), SourcePickerFeature::sourceFolderButtonTapped{volume.url});
  }
  if (!state.cameras.empty()) {
    sourceMenu_->addSection(tr("Cameras"));
    for (const auto& camera : state.cameras) {
      entry(drawCameraSymbol, cameraTitle(camera), SourcePickerFeature::sourceCameraButtonTapped{camera.id, std::nullopt});
      auto slots = state.slotNames.find(camera.id);
      // The entry above stands for the camera as a whole, with no slot given. Slots are listed
      // only from two upwards: slots A and B give three entries, while a camera with one slot, or
      // with none known yet, keeps its single entry.
      if (slots == state.slotNames.end() || slots->second.size() < 2) continue;
      for (const auto& slot : slots->second)
        entry(drawCardSymbol, cameraTitle(camera) + ": " + slot, SourcePickerFeature::sourceCameraButtonTapped{camera.id, slot});
    }
  }
  if (!state.folders.empty()) {
    sourceMenu_->addSection(tr("Folders"));
    for (const auto& folder : state.folders) entry(drawFolderSymbol, folder.lastPathComponent(), SourcePickerFeature::sourceFolderButtonTapped{folder});
  }
  sourceMenu_->addSeparator();
  auto* choose = sourceMenu_->addAction(tr("Choose Folder\u2026"));
  connect(choose, &QAction::triggered, this, [this] { view_.send(SourcePickerFeature::chooseFolderButtonTapped{}); });
}

// The caller owns the result through the parent it passes and must expect null. The handler holds
// its own copies of the store view and the URL, so it does not depend on the selection staying as
// it was, and using the menu as the connection's context ends the connection with the menu.
QMenu* SourcePickerView::makeContextMenu(QWidget* parent) const {
  const auto& selection = view_.state().selection;
  const RootURL* root = selection ? selection->folderRoot() : nullptr;
  if (!root) return nullptr;
  auto* menu = new QMenu(parent);
  auto* reveal = menu->addAction(tr("Show in File Manager"));
  connect(reveal, &QAction::triggered, menu, [view = view_, url = root->url()] {
    view.send(SourcePickerFeature::revealInFileManagerButtonTapped{url});
  });
  return menu;
}

}  // namespace pelora
