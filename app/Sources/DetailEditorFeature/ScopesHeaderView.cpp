/*
 * Lays out the scope titles and the expandable row that holds the selected scope, and keeps them
 * in step with the store. Title clicks and expansion changes are sent as actions; the store's
 * reports of a new flag or selection both lead to refresh(), which reads the whole state again and
 * sets the row, its header and the titles from it.
 */
#include "DetailEditorFeature/ScopesHeaderView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/DetailEditorStyle.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ScopesFeature/ScopesView.h"

namespace pelora {

namespace style = detail_editor_style;
using ScopesHeader = ScopesHeaderFeature;

ScopesHeaderView::ScopeButton::ScopeButton(ScopeKind scope, Store store, QWidget* parent)
    : QAbstractButton(parent), scope_(scope) {
  setText(QString::fromUtf8(label(scope).data(), qsizetype(label(scope).size())));
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // `this` is the context object, so the connection ends with the button.
  connect(this, &QAbstractButton::clicked, this, [this, store] { store.send(ScopesHeader::selectedScopeChanged{scope_}); });
}

void ScopesHeaderView::ScopeButton::setPrimary(bool isPrimary) {
  // refresh() calls this for each title on every report, so an unchanged title skips the repaint.
  if (isPrimary_ == isPrimary) return;
  isPrimary_ = isPrimary;
  update();
}

QSize ScopesHeaderView::ScopeButton::sizeHint() const { return fontMetrics().size(Qt::TextSingleLine, text()); }

void ScopesHeaderView::ScopeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      styleEnvironment(this).foreground(isPrimary_ ? HierarchicalLevel::primary : HierarchicalLevel::secondary));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

ScopesHeaderView::ScopesHeaderView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const FlagWrite write = [store = store_](bool value) { store.send(ScopesHeader::isExpandedChanged{value}); };
  auto* titles = new QWidget;
  auto* titleRow = new QHBoxLayout(titles);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(style::scopeTitleSpacing);
  // `titles_` has three slots, filled by position in allScopeKinds. That list must hold exactly
  // three kinds: refresh() dereferences every slot.
  for (std::size_t i = 0; i < allScopeKinds.size(); ++i) {
    titles_[i] = new ScopeButton(allScopeKinds[i], store_, titles);
    titleRow->addWidget(titles_[i], 0, Qt::AlignVCenter);
  }
  const bool expanded = store_.state().isExpanded.get();
  content_ = new ParentRowContent(true, expanded, write, titles);
  auto* header = new ChickletRow(ChickletRow::InsetType::comfortable, {content_});
  row_ = new ExpandableRow(expanded, write, header, [store = store_]() -> QWidget* {
    auto* padded = new QWidget;
    auto* box = new QVBoxLayout(padded);
    box->setContentsMargins(style::scopeDetailSides, style::scopeDetailTop, style::scopeDetailSides,
                            style::scopeDetailBottom);
    box->addWidget(new ScopesView(store.scope(&ScopesHeader::State::scopes, &ScopesHeader::scopes::action)));
    return padded;
  });
  layout->addWidget(row_);
  setChickletStyle(row_, ChickletStyle::primary(false));
  // Observing comes last because the store calls back at once with the current value: refresh()
  // already runs inside this constructor and needs `row_`, `content_` and the titles in place.
  expansionObservation_ = store_.observe([](const ScopesHeader::State& s) { return s.isExpanded.get(); },
                                         [this](bool) { refresh(); });
  selectionObservation_ = store_.observe([](const ScopesHeader::State& s) { return s.selection.get(); },
                                         [this](ScopeKind) { refresh(); });
}

void ScopesHeaderView::refresh() {
  const ScopesHeader::State& state = store_.state();
  const bool expanded = state.isExpanded.get();
  const ScopeKind selection = state.selection.get();
  row_->setExpanded(expanded);
  content_->setExpanded(expanded);
  // Expanded on the histogram, only its title is primary; once collapsed, all three are, whatever
  // the selection.
  for (ScopeButton* title : titles_) title->setPrimary(!expanded || title->scope() == selection);
}

}  // namespace pelora
