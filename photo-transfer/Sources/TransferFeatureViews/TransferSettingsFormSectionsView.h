// The sections of a transfer preset's settings: the destination folders
// (a row per folder with its volume, "Add Folder…", or a hint with "Choose
// Folder…" while there is none), the path template with its field problems,
// caller-supplied fields, and the verification pickers. The view keeps no
// state: it redraws from the store and sends its actions.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferCore/DestinationVolumes.h"
#include "TransferFeature/TransferProblem.h"
#include "TransferFeature/TransferSettingsFeature.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelora {

class DestinationRowView;
class PlainSection;
class TokenTemplateField;

class TransferSettingsFormSectionsView final : public QWidget {
 public:
  using View = StoreView<TransferSettingsFeature::State, TransferSettingsFeature::Action>;

  // The problems of a section header: nothing at all without problems, else
  // one warning line per problem, 10 apart, in an orange box.
  class ProblemsView final : public QWidget {
   public:
    explicit ProblemsView(std::vector<TransferProblem> problems, QWidget* parent = nullptr);
    const std::vector<TransferProblem>& problems() const { return problems_; }

   protected:
    void paintEvent(QPaintEvent* event) override;

   private:
    std::vector<TransferProblem> problems_;
  };

  // `templateFields` makes the widget placed between the template and the
  // verification sections (none when empty); it runs once.
  TransferSettingsFormSectionsView(View store, std::optional<DestinationVolumes> volumes,
                                   std::vector<TransferTemplateProblem> templateProblems,
                                   std::vector<VolumeProblem> volumeProblems,
                                   std::function<QWidget*()> templateFields = {}, QWidget* parent = nullptr);

  // The template header's problems: the field issues only.
  static std::vector<TransferProblem> headerProblems(const std::vector<TransferTemplateProblem>& problems);
  // What the folder chooser sends for the folders chosen at once.
  static TransferSettingsFeature::Action chosenFolders(std::vector<URL> urls);

  std::vector<DestinationRowView*> destinationRows() const;
  QLabel* emptyLabel() const { return emptyLabel_; }
  QPushButton* chooseFolderButton() const { return chooseButton_; }
  QPushButton* addFolderButton() const { return addButton_; }
  QWidget* destinationFooter() const { return footer_; }
  ProblemsView* volumeProblemsView() const { return volumeProblems_; }
  ProblemsView* templateProblemsView() const { return templateProblems_; }
  TokenTemplateField* templateField() const { return templateField_; }
  QComboBox* copiedFilePicker() const { return copiedPicker_; }
  QComboBox* existingFilePicker() const { return existingPicker_; }

 private:
  void rebuildRows(const OrderedRootURLs& roots);
  View store_;
  std::optional<DestinationVolumes> volumes_;
  QVBoxLayout* rows_;
  QWidget* empty_;
  QLabel* emptyLabel_;
  QPushButton* chooseButton_;
  QWidget* footer_;
  QPushButton* addButton_;
  ProblemsView* volumeProblems_;
  ProblemsView* templateProblems_;
  TokenTemplateField* templateField_;
  QComboBox* copiedPicker_;
  QComboBox* existingPicker_;
  WidgetBindings bindings_;
};

}  // namespace pelora
