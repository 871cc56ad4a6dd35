// The new projects pane: this machine's default project configuration as a
// grouped form. "Name and Location" holds the projects folder (its path, a
// warning when the folder cannot be used, the folder chooser), the naming
// pattern and whether a new project asks for its name; "Display" holds the
// values each new project starts with. The pane owns no data: every control
// shows the stored value, every gesture is sent as its action, and the change
// comes back through the observed configuration once it is written. Until
// the configuration is known the pane shows a small busy indicator, which
// asks for the default template when it appears.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/ProjectTemplatesFeature.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace pelora {

class FolderPathLabel;
class SettingsFormSection;
class TokenTemplateField;

// An on/off switch: a rounded track with a knob, accent green when on. Its
// text is not drawn; it names the switch for accessibility.
class SettingsSwitch final : public QAbstractButton {
 public:
  explicit SettingsSwitch(const QString& accessibleName, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ProjectTemplatesView final : public QWidget {
 public:
  using F = ProjectTemplatesFeature;
  using View = StoreView<F::State, F::Action>;

  // "Create in Folder", "Naming Pattern" and the name prompt.
  class NamingSection final : public QWidget {
   public:
    NamingSection(View store, QWidget* parent);
    void present(const ProjectConfiguration& configuration, const F::State& state);

    QPushButton* chooseButton() const { return choose_; }
    QWidget* location() const { return location_; }
    FolderPathLabel* folderPath() const { return folderPath_; }
    QWidget* warning() const { return warning_; }
    QLabel* warningText() const { return warningText_; }
    QMenu* locationMenu() const { return locationMenu_; }
    TokenTemplateField* namingField() const { return namingField_; }
    QWidget* askForNameLabel() const { return askLabel_; }
    // The label's opacity: 1 while the pattern uses the name, else 0.4.
    double askForNameLabelOpacity() const;
    SettingsSwitch* askForNameSwitch() const { return askSwitch_; }

   private:
    View store_;
    QPushButton* choose_;
    QWidget* location_;
    FolderPathLabel* folderPath_;
    QWidget* warning_;
    QLabel* warningText_;
    QMenu* locationMenu_;
    TokenTemplateField* namingField_;
    QWidget* askLabel_;
    SettingsSwitch* askSwitch_;
  };

  // Grid, surround colour, filters and sort.
  class DisplaySection final : public QWidget {
   public:
    DisplaySection(View store, QWidget* parent);
    void present(const F::State& state);

    QComboBox* gridPicker() const { return grid_; }
    QComboBox* canvasColorPicker() const { return canvasColor_; }
    QComboBox* sortOrderPicker() const { return sortOrder_; }
    SettingsSwitch* sortInvertSwitch() const { return sortInvert_; }
    // The filter check boxes in their order.
    const std::vector<QCheckBox*>& filterBoxes() const { return filters_; }

   private:
    View store_;
    QComboBox* grid_;
    QComboBox* canvasColor_;
    std::vector<QCheckBox*> filters_;
    QComboBox* sortOrder_;
    SettingsSwitch* sortInvert_;
  };

  explicit ProjectTemplatesView(View store, QWidget* parent = nullptr);
  ~ProjectTemplatesView() override;

  // The projects folder: this machine's binding, else the registration.
  static URL projectsFolder(const ProjectConfiguration& configuration);
  // The location warning: the last choice's error, else the status's text.
  static std::optional<std::string> warningMessage(const F::State& state);

  QWidget* form() const { return form_; }
  QProgressBar* busyIndicator() const { return busy_; }
  SettingsFormSection* namingSection() const { return namingSection_; }
  SettingsFormSection* displaySection() const { return displaySection_; }
  QLabel* displayFooter() const { return displayFooter_; }
  NamingSection* naming() const { return naming_; }
  DisplaySection* display() const { return display_; }
  // The folder dialog while it is open.
  QFileDialog* folderDialog() const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void showState(const F::State& state);
  void presentFolderDialog(bool presented);
  void disappear();

  View store_;
  QWidget* form_;
  QProgressBar* busy_;
  SettingsFormSection* namingSection_;
  SettingsFormSection* displaySection_;
  QLabel* displayFooter_;
  NamingSection* naming_;
  DisplaySection* display_;
  QPointer<QWidget> folderDialog_;
  ObservationToken tokens_[2];
};

}  // namespace pelora
