// A presets pane of the settings window, one view for every kind of preset
// (export, transfer): the list of presets under the pane's title with "New
// Preset" in its bar, or the page of the preset on top of its stack, whose
// "Remove <name>" button sits in the page's bar above the preset's editor;
// the confirmation of a removal shows over whichever page is up.
//
// A `Kind` names what differs between the panes (its types through
// PresetKind):
//   using List    the pane's feature: `State` with `presets` (a fetch of
//                 `Listed`), `path`, `deleteConfirmation`; the actions
//                 `addPresetButtonTapped`, `deletePresetButtonTapped`,
//                 `path`, `deleteConfirmation`
//   using Row     one page's feature: `State` with `preset` and `settings`;
//                 the actions `deleteButtonTapped`, `settings`, `onAppear`
//   using Path    the pages the stack holds; its case `preset` is a page
//   using Listed  one element of `presets`
//   using Page    the page's view, a PresetPageView<Kind>
//   using Editor  the preset's editor, made over the page's `settings`
//   static constexpr const char* listName, pageName     the views' object names
//   static PresetPaneTexts texts()                       the list page's title and description
//   static const auto& presetOf(const Listed&)           the record (its `id`, `name`)
//   static QIcon symbol()                                the symbol before a row's name
//   static std::optional<QString> summary(const Listed&) the text at a row's trailing edge
//   static Row::State page(const Listed&)                the page a row's click pushes
// The templates are defined in detail/PresetListViewImpl.h and made once,
// in the source of each kind's pane.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace pelora {

class SettingsFormSection;

// The types of a `Kind`, in the order the list above names them.
template <class ListFeature, class RowFeature, class PathFeature, class ListedPreset, class PageView, class EditorView>
struct PresetKind {
  using List = ListFeature;
  using Row = RowFeature;
  using Path = PathFeature;
  using Listed = ListedPreset;
  using Page = PageView;
  using Editor = EditorView;
};

struct PresetPaneTexts {
  QString title;
  QString description;
};

// One preset of a list: its symbol and name (shown as stored), and the
// kind's summary at the trailing edge when it has one. A click opens its
// page; its context menu removes it.
class PresetListRow final : public QWidget {
 public:
  PresetListRow(const QString& name, const QIcon& symbol, const std::optional<QString>& summary,
                QWidget* parent = nullptr);
  QLabel* nameLabel() const { return name_; }
  // None for a kind without summaries.
  QLabel* summaryLabel() const { return summary_; }
  // "Remove <name>", destructive.
  QMenu* contextMenu() const { return menu_; }
  std::function<void()> onOpen;
  std::function<void()> onRemove;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QLabel* name_;
  QLabel* summary_ = nullptr;
  QMenu* menu_;
};

// The pane's widgets, whatever it lists: the list page ("New Preset" in its
// bar, the title and description, the section of rows or "No Presets"),
// held by the stack's host once the kind's view has made it.
class PresetListPane : public QWidget {
 public:
  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }
  QPushButton* newPresetButton() const { return newPreset_; }
  QLabel* placeholder() const { return placeholder_; }
  const std::vector<PresetListRow*>& rows() const { return rows_; }

 protected:
  PresetListPane(const char* objectName, const PresetPaneTexts& texts, QWidget* parent);
  // The list page, until the stack's host takes it.
  QWidget* listPage() const { return listPage_; }
  void setStackHost(QWidget* host);
  // A widget after the section, `spacing` below it, across the form.
  void addBelowList(QWidget* widget, int spacing);
  // The form the list page scrolls, for widgets made to sit on it.
  QWidget* listForm() const { return form_; }
  // Replaces the rows; each is made in the section by `makeRow`.
  void replaceRows(std::size_t count, const std::function<PresetListRow*(std::size_t, QWidget* section)>& makeRow);

 private:
  QWidget* listPage_;
  QWidget* form_;
  QVBoxLayout* formLayout_;
  QWidget* host_ = nullptr;
  QPushButton* newPreset_;
  QLabel* placeholder_;
  SettingsFormSection* section_;
  std::vector<PresetListRow*> rows_;
};

template <class Kind>
class PresetListView : public PresetListPane {
 public:
  using View = StoreView<typename Kind::List::State, typename Kind::List::Action>;
  explicit PresetListView(View store, QWidget* parent = nullptr);
  ~PresetListView() override;

  // The page of the preset on top of the stack, if one is up.
  typename Kind::Page* presetPage() const;
  // The shown confirmation, if any.
  QWidget* alert() const;

 protected:
  View store_;

 private:
  void showPresets(const std::vector<typename Kind::Listed>& presets);

  QPointer<QWidget> page_;
  ObservationToken token_;
  struct AlertHost;
  std::unique_ptr<AlertHost> alertHost_;
};

// The page's widgets, whatever it edits: the bar with its removal and the
// form the editor shows in.
class PresetPage : public QWidget {
 public:
  // "Remove <name>", the name as listed now, else as the page opened it.
  QPushButton* removeButton() const { return remove_; }

 protected:
  PresetPage(const char* objectName, QWidget* parent);
  QWidget* form() const { return form_; }
  // Below the editor, once it shows.
  void addToForm(QWidget* widget);
  // The editor, first in the form; shown at once on a visible page.
  void insertEditor(QWidget* editor);
  void showRemovedName(const std::string& name);

 private:
  QPushButton* remove_;
  QWidget* form_;
  QVBoxLayout* formLayout_;
};

template <class Kind>
class PresetPageView : public PresetPage {
 public:
  using View = StoreView<typename Kind::Row::State, typename Kind::Row::Action>;
  using ListView = StoreView<typename Kind::List::State, typename Kind::List::Action>;
  PresetPageView(View store, ListView listStore, QWidget* parent = nullptr);

  // The editor, once built.
  typename Kind::Editor* editor() const { return editor_; }

 protected:
  void showEvent(QShowEvent* event) override;
  View store_;

 private:
  void showEditor(bool present);

  ListView list_;
  typename Kind::Editor* editor_ = nullptr;
  ObservationToken tokens_[2];
};

}  // namespace pelora
