// The tags row of the transfer form (shown only for a path template that
// uses the tags token) and the "Post Processing" menu that chooses what
// follows a transfer.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <optional>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/TransferContextFeature.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferTemplating/TransferPathTemplate.h"

class QMenu;

namespace pelora {

using TransferContextView = StoreView<TransferContextFeature::State, TransferContextFeature::Action>;

// The tags field: Tab while it offers a suggestion takes the suggestion and
// keeps the focus; otherwise Tab moves on as usual.
class TagsField final : public BorderedTextField {
 public:
  TagsField(TransferContextView view, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;

 private:
  TransferContextView view_;
};

// The section with the labelled tags row: the warning icon (while the
// trimmed tags are empty) and "{tags}" in an 80-point label column, then the
// field. Empty for a template without the tags token.
class TransferContextTemplateFields final : public QWidget {
 public:
  TransferContextTemplateFields(TransferContextView view, TransferPathTemplate pathTemplate,
                                QWidget* parent = nullptr);
  // A new template: the row shows for one that uses the tags token, and the
  // field takes the focus.
  void setTemplate(TransferPathTemplate pathTemplate);

  TagsField* field() const { return field_; }
  WarningIcon* warningIcon() const { return warning_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void takeFocus();
  TransferContextView view_;
  std::optional<TransferPathTemplate> template_;
  bool focusPending_ = false;
  QWidget* row_;
  WarningIcon* warning_;
  TagsField* field_;
  WidgetBindings bindings_;
};

// "Post Processing": "Do Nothing", "Show in File Manager", "Open in <app>" while
// an application is the step, and "Choose Application…", which opens a file
// dialog on the applications folder for a desktop entry.
class TransferContextNextStepSection final : public ProminentMenuButton {
 public:
  explicit TransferContextNextStepSection(TransferContextView view, QWidget* parent = nullptr);
  QMenu* stepMenu() const { return menu_; }

 private:
  void rebuildMenu();
  TransferContextView view_;
  QMenu* menu_;
  WidgetBindings bindings_;
};

// The folder the application dialog opens at: the first applications
// folder of the XDG data folders that exists ($XDG_DATA_DIRS, else
// /usr/local/share and /usr/share), else the user's own
// ($XDG_DATA_HOME/applications).
URL applicationsDirectory();

}  // namespace pelora
