/*
 * Lays out the look keys and keeps them in step with the content and the keyboard layout. New
 * content, a layout change or a new parent all lead to `refresh()`, which sets the texts, help and
 * flags again from the stored content. The block of look keys is rebuilt there when the number-row
 * mode has changed; otherwise the same keys are updated in place. A click goes out through a
 * callback and leaves the display as it is until `setContent()` brings the new state.
 */
#include "PhotoEditorFeatureViews/LookButtonPanel.h"

#include <QBoxLayout>
#include <QEvent>

#include "AppCommand/Help.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "PeloraStyles/Fonts.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "PhotoEditorFeatureViews/Chiclets.h"

namespace pelora {

namespace {

constexpr int kPreviousLookKeyCode = 33;  // "[" on a U.S. keyboard
constexpr int kNextLookKeyCode = 30;      // "]"

QString navigationLabel(const KeyboardLayout& layout, int keyCode, const char* fallback) {
  if (auto glyph = layout.glyph(keyCode)) return QString::fromStdString(*glyph);
  return QString::fromLatin1(fallback);
}

QString lookName(const LookListItem* look) {
  return look ? QString::fromStdString(look->name()) : QStringLiteral("Untitled");
}

// Gives none both when no look is selected and when the selected one carries no id; the panel
// shows either as the base look.
std::optional<std::int64_t> referencedLookId(const std::optional<SelectedLook>& selected) {
  return selected ? selected->lookId() : std::nullopt;
}

}  // namespace

LooksButtonPanel::LooksButtonPanel(Content content, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), callbacks_(std::move(callbacks)) {
  setObjectName("LooksButtonPanel");
  // Its spacer puts the navigation keys at the trailing end of the width.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  heading_ = new ChicletHeaderLabel(QString(), 11, /*animated=*/false, this);
  heading_->setActive(true);
  column->addWidget(heading_);

  keysRow_ = new QHBoxLayout;
  keysRow_->setSpacing(2);
  keysRow_->setAlignment(Qt::AlignTop);
  column->addLayout(keysRow_);
  keysRow_->addStretch(1);
  previous_ = new LookChicletButton(QString(), this);
  previous_->setFont(monospacedFont(13, QFont::Medium));
  previous_->onClick([this] {
    // An unset callback is skipped, since calling an empty std::function throws.
    if (callbacks_.onPreviousLook) callbacks_.onPreviousLook();
  });
  next_ = new LookChicletButton(QString(), this);
  next_->setFont(monospacedFont(13, QFont::Medium));
  next_->onClick([this] {
    if (callbacks_.onNextLook) callbacks_.onNextLook();
  });
  keysRow_->addWidget(previous_, 0, Qt::AlignTop);
  keysRow_->addWidget(next_, 0, Qt::AlignTop);
  // Comes last, as it uses the heading, the row and both step keys made above.
  refresh();
}

LooksButtonPanel::~LooksButtonPanel() = default;

void LooksButtonPanel::setContent(Content content) {
  content_ = std::move(content);
  refresh();
}

bool LooksButtonPanel::event(QEvent* event) {
  // A new parent can mean another keyboard layout, because `refresh()` reads it through
  // `styleEnvironment(this)`.
  if (event->type() == keyboardLayoutChangeEvent() || event->type() == QEvent::ParentChange) refresh();
  return QWidget::event(event);
}

void LooksButtonPanel::buildKeys() {
  // `builtMode_` is empty at first, so the first call builds in whatever mode. Later calls with
  // the same mode keep the keys and the pointers to them.
  if (builtMode_ == content_.numberRowMode) return;
  builtMode_ = content_.numberRowMode;
  lookButtons_.clear();
  if (block_) {
    // Later, as a press of one of its keys may be what changed the mode.
    keysRow_->removeWidget(block_);
    // Hidden at once because the deletion waits for the event loop, and until then the old keys
    // would show along with the new ones.
    block_->hide();
    block_->deleteLater();
  }
  block_ = new QWidget(this);
  block_->setObjectName("LookKeys");

  auto makeKey = [this](LookShortcut shortcut) {
    auto* key = new LookChicletButton(lookKeyLabel(shortcut, content_.numberRowMode), block_);
    // Holds the shortcut and finds its look at the click, so new items in the same mode need no
    // new keys.
    key->onClick([this, shortcut] {
      const LookListItem* look = item(content_.items, shortcut);
      if (callbacks_.onLookSelected)
        callbacks_.onLookSelected(look ? std::optional<std::int64_t>(look->lookId) : std::nullopt);
    });
    lookButtons_.emplace_back(shortcut, key);
    return key;
  };
  // A child of the block like the numbered keys, so the previous base key goes away with the
  // previous block. It stays out of `lookButtons_`, as it stands for no item.
  base_ = new LookChicletButton(QString(), block_);
  base_->onClick([this] {
    if (callbacks_.onLookSelected) callbacks_.onLookSelected(std::nullopt);
  });

  auto row = [] {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return layout;
  };
  const std::vector<LookShortcut> shortcuts = availableLookShortcuts(content_.numberRowMode);
  if (content_.numberRowMode == NumberRowMode::split) {
    QHBoxLayout* one = row();
    block_->setLayout(one);
    for (LookShortcut shortcut : shortcuts) one->addWidget(makeKey(shortcut));
    one->addWidget(base_);
  } else {
    auto* rows = new QVBoxLayout(block_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    rows->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    QHBoxLayout* first = row();
    QHBoxLayout* second = row();
    rows->addLayout(first);
    rows->addLayout(second);
    // The first five keys go in the upper row, the rest below. Nine shortcuts would give five
    // above and four below, and the base key would bring the second row to five as well.
    for (std::size_t i = 0; i < shortcuts.size(); ++i) (i < 5 ? first : second)->addWidget(makeKey(shortcuts[i]));
    second->addWidget(base_);
  }
  // Index 0 puts the block before the stretch, so the row runs block, stretch, previous, next. A
  // replaced block has left the row by now.
  keysRow_->insertWidget(0, block_, 0, Qt::AlignTop);
}

void LooksButtonPanel::refresh() {
  // Must come first: `base_` is null until the first build, and the loop below needs the keys of
  // the current mode.
  buildKeys();
  const KeyboardLayout layout = styleEnvironment(this).keyboardLayout;
  const std::optional<std::int64_t> selectedId = referencedLookId(content_.selectedLook);

  // A selected id that is not among the items reads "Untitled", which keeps it apart from "Base"
  // for no id.
  heading_->setText(selectedId ? lookName(item(content_.items, *selectedId)) : QStringLiteral("Base"));

  for (const auto& [shortcut, key] : lookButtons_) {
    const QString label = lookKeyLabel(shortcut, content_.numberRowMode);
    key->setText(label);
    const LookListItem* look = item(content_.items, shortcut);
    key->setEnabled(look != nullptr);
    key->setActive(look && selectedId && *selectedId == look->lookId);
    key->setToolTip(look ? lookName(look) + QStringLiteral(" \u2013 ") + label
                         : QStringLiteral("No look assigned to ") + label + QStringLiteral(" key"));
  }

  const AppShortcut baseShortcut = baseLookShortcut(content_.numberRowMode);
  const std::optional<QString> baseLabel = baseShortcut.keyLabel(layout);
  base_->setText(baseLabel && !baseLabel->isEmpty() ? *baseLabel : QStringLiteral("-"));
  // Follows the id and not the keys: a selected look without a number key leaves the numbered keys
  // and this one inactive.
  base_->setActive(!selectedId);
  base_->setToolTip(helpText(QStringLiteral("Base Look"), baseShortcut, layout));

  previous_->setText(navigationLabel(layout, kPreviousLookKeyCode, "["));
  previous_->setToolTip(helpText(QStringLiteral("Previous Look"),
                                 AppShortcut::positional(kPreviousLookKeyCode, KeyEquivalentTranslationMode::layoutCap),
                                 layout));
  next_->setText(navigationLabel(layout, kNextLookKeyCode, "]"));
  next_->setToolTip(helpText(QStringLiteral("Next Look"),
                             AppShortcut::positional(kNextLookKeyCode, KeyEquivalentTranslationMode::layoutCap),
                             layout));
}

}  // namespace pelora
