// The "Select Adjustments" sheet: the balance rows beside the editing rows,
// each group under a header that switches all its rows, then Cancel and
// Save and a note on what the choice is for. Every switch writes the shared
// configuration at once; Cancel (or Escape) puts back what the sheet opened
// with, Save (or Return) keeps it and is disabled while nothing is chosen.
// The window's keys reach the editor's key handler while the sheet shows;
// each label underlines its key.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "PasteConfigFeature/PasteConfigEditorFeature.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace pelora {

// The label text of a row: `label` with the first occurrence of `key`
// (matched with case) underlined, as rich text; the plain label, escaped,
// when it has no such letter or there is no key.
QString underlinedShortcutLabel(const QString& label, std::optional<char> key);

// The sheet's content without title, size or keys.
class PasteConfigEditorView : public QWidget {
 public:
  using Store = StoreView<PasteConfigEditorFeature::State, PasteConfigEditorFeature::Action>;
  explicit PasteConfigEditorView(Store store, QWidget* parent = nullptr);

  // A row's switch and its label.
  struct Row {
    QCheckBox* box;
    QLabel* label;
  };
  const Row& balanceHeader() const { return balanceHeader_; }
  const Row& editsHeader() const { return editsHeader_; }
  // In the order of the feature's lists.
  const std::vector<Row>& balanceRows() const { return balanceRows_; }
  const std::vector<Row>& editsRows() const { return editsRows_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* footnote() const { return footnote_; }

 private:
  Store store_;
  Row balanceHeader_{}, editsHeader_{};
  std::vector<Row> balanceRows_, editsRows_;
  QPushButton* cancel_;
  QPushButton* save_;
  QLabel* footnote_;
  WidgetBindings bindings_;
};

class PasteConfigEditorSheetView : public QWidget {
 public:
  using Store = PasteConfigEditorView::Store;
  explicit PasteConfigEditorSheetView(Store store, QWidget* parent = nullptr);

  PasteConfigEditorView* editor() const { return editor_; }
  QLabel* title() const { return title_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Store store_;
  QLabel* title_;
  PasteConfigEditorView* editor_;
};

}  // namespace pelora
