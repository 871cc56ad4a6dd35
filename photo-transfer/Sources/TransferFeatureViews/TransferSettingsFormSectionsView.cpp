/*
 * Builds the settings form as a stack of sections: destinations with their volume problems, the
 * path template with its field problems, the caller's own fields, and the verification pickers.
 * Edits go to the store as actions, and observers bring the resulting state back into the widgets,
 * so the store holds the truth for folders, template text and policies. Volumes and problems are
 * different: they are passed to the constructor and stay as they were given. Destination rows are
 * deleted and built again when the root URLs change.
 */
#include "TransferFeatureViews/TransferSettingsFormSectionsView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "DialogHelpers/FileOpenPanel.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TokenTemplating/TokenTemplating.h"
#include "TransferFeatureViews/DestinationPickerView.h"
#include "TransferFeatureViews/ProblemView.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferFeatureViews/TransferStyles.h"
#include "TransferTemplating/TransferPathTemplate.h"

namespace pelora {

namespace {


// A section header: its title, then the problems box.
QWidget* headerWith(const QString& title, QWidget* problems, QWidget* parent) {
  // The problems box comes without a parent and is adopted here, so the header owns it from then
  // on.
  auto* header = new QWidget(parent);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto* label = new QLabel(title, header);
  label->setFont(systemFont(12, QFont::DemiBold));
  column->addWidget(label);
  problems->setParent(header);
  column->addWidget(problems);
  return header;
}

// The header takes the whole width, so its problems box does.
void addFullWidthHeader(PlainSection* section, QWidget* header) {
  // Added before the stretch is set, because setStretchFactor finds the widget only once it is in
  // the layout. If the section's header has no box layout, the stretch is left out.
  section->addHeaderItem(header);
  if (auto* row = qobject_cast<QBoxLayout*>(section->header()->layout())) row->setStretchFactor(header, 100);
}

// A picker with its title over its description, then the options.
QComboBox* addPicker(QVBoxLayout* layout, const QString& title, const QString& description,
                     const std::vector<QString>& options, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QWidget(row);
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new QLabel(title, texts));
  auto* detail = new QLabel(description, texts);
  detail->setFont(systemFont(10));
  detail->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(detail);
  line->addWidget(texts, 1);
  auto* picker = new QComboBox(row);
  // An option's position becomes its index, which the callers cast to a policy value, so the order
  // of the list carries meaning.
  for (const auto& option : options) picker->addItem(option);
  line->addWidget(picker);
  layout->addWidget(row);
  return picker;
}

// Gives back two things: the widget to put into a section, and through the reference the layout to
// which the caller adds its rows.
QWidget* sectionColumn(QVBoxLayout*& layout, QWidget* parent) {
  auto* widget = new QWidget(parent);
  layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return widget;
}

}  // namespace

TransferSettingsFormSectionsView::ProblemsView::ProblemsView(std::vector<TransferProblem> problems, QWidget* parent)
    : QWidget(parent), problems_(std::move(problems)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(10);
  // Built once from the list given; there is no later update of the box.
  for (const auto& problem : problems_) column->addWidget(new ProblemView(problem, this));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Nothing at all without problems: no box, no room.
  setVisible(!problems_.empty());
  if (problems_.empty()) setFixedHeight(0);
}

void TransferSettingsFormSectionsView::ProblemsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The colour is read at each painting, so a change of style shows with the next repaint. At an
  // alpha of 0.1 it only tints the background behind the text.
  QColor orange = transferStyles(this).warning;
  orange.setAlphaF(0.1);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(path, orange);
}

std::vector<TransferProblem> TransferSettingsFormSectionsView::headerProblems(
    const std::vector<TransferTemplateProblem>& problems) {
  // Keeps the problems that hold a Field, in their order, and drops the other kinds, so the header
  // can be empty although the template has problems.
  std::vector<TransferProblem> shown;
  for (const auto& problem : problems)
    if (std::holds_alternative<TransferTemplateProblem::Field>(problem.value))
      shown.push_back(TransferProblem::templateProblem(problem));
  return shown;
}

TransferSettingsFeature::Action TransferSettingsFormSectionsView::chosenFolders(std::vector<URL> urls) {
  // Wraps the folders as a successful importer response, the same action whether one folder or
  // several were chosen.
  return TransferSettingsFeature::Action(TransferSettingsFeature::fileImporterResponse{TransferSettingsFeature::ImporterResult::success(std::move(urls))});
}

TransferSettingsFormSectionsView::TransferSettingsFormSectionsView(View store, std::optional<DestinationVolumes> volumes,
                                                                   std::vector<TransferTemplateProblem> templateProblems,
                                                                   std::vector<VolumeProblem> volumeProblems,
                                                                   std::function<QWidget*()> templateFields,
                                                                   QWidget* parent)
    : QWidget(parent), store_(std::move(store)), volumes_(std::move(volumes)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(30);

  // Destinations.
  auto* destinations = new PlainSection(this);
  std::vector<TransferProblem> volumeLines;
  for (auto& problem : volumeProblems) volumeLines.push_back(TransferProblem::volume(std::move(problem)));
  volumeProblems_ = new ProblemsView(std::move(volumeLines));
  addFullWidthHeader(destinations, headerWith(tr("Copy to Destination"), volumeProblems_, destinations));
  QVBoxLayout* rowsLayout = nullptr;
  destinations->addContent(sectionColumn(rowsLayout, destinations));
  // sectionColumn has filled in the pointer by now. rebuildRows later works on this layout and
  // shows or hides the widget that holds it.
  rows_ = rowsLayout;
  // Stands in the rows' place while there are no folders; rebuildRows shows either this line or
  // the rows, never both.
  empty_ = new QWidget(destinations);
  auto* emptyLine = new QHBoxLayout(empty_);
  emptyLine->setContentsMargins(0, 0, 0, 0);
  emptyLabel_ = new QLabel(tr("No folders added"), empty_);
  emptyLabel_->setForegroundRole(QPalette::PlaceholderText);
  emptyLine->addWidget(emptyLabel_);
  emptyLine->addStretch();
  chooseButton_ = new QPushButton(tr("Choose Folder…"), empty_);
  chooseButton_->setDefault(true);
  emptyLine->addWidget(chooseButton_);
  destinations->addContent(empty_);
  // Made without a parent; addFooterItem has to run before the first rebuildRows, which hides the
  // footer through its parent widget.
  footer_ = new QWidget;
  auto* footerLine = new QHBoxLayout(footer_);
  footerLine->setContentsMargins(0, 0, 0, 0);
  footerLine->addStretch();
  addButton_ = new QPushButton(tr("Add Folder…"), footer_);
  footerLine->addWidget(addButton_);
  destinations->addFooterItem(footer_);
  layout->addWidget(destinations);
  for (auto* button : {chooseButton_, addButton_})
    connect(button, &QPushButton::clicked, this, [this] { store_.send(TransferSettingsFeature::addDestinationButtonTapped{}); });
  // Observed after rows, empty line and footer are in place, since rebuildRows uses all three.
  bindings_.observe(store_, this, [](const TransferSettingsFeature::State& s) { return s.rootURLs; },
                    [](TransferSettingsFormSectionsView* self, const OrderedRootURLs& roots) { self->rebuildRows(roots); });
  // Whether the panel is open is part of the state. The first function reads it, the second makes
  // the action that reports the panel opening or closing, and the last turns the chosen folders
  // into their response.
  fileOpenPanel(
      this, store_, [](const TransferSettingsFeature::State& s) { return s.isChoosingDestination; },
      [](bool shown) { return TransferSettingsFeature::Action(TransferSettingsFeature::isChoosingDestination{shown}); },
      FileOpenPanelRequest{.identifier = "transfer:dst", .choosesDirectories = true, .allowsMultipleSelection = true},
      [](std::vector<URL> urls) { return chosenFolders(std::move(urls)); });

  // Template.
  auto* organize = new PlainSection(this);
  templateProblems_ = new ProblemsView(headerProblems(templateProblems));
  addFullWidthHeader(organize, headerWith(tr("Organize into File Structure"), templateProblems_, organize));
  QVBoxLayout* fieldLayout = nullptr;
  organize->addContent(sectionColumn(fieldLayout, organize));
  templateField_ = new TokenTemplateField;
  const TokenSet& tokens = TransferPathTemplate::tokenSet();
  // The field and its sample resolver get the same token set, so that the tokens the field knows
  // are those the resolver was made for.
  templateField_->setTokenSet(tokens);
  templateField_->setResolver(std::make_shared<SampleTokenResolver>(tokens));
  templateField_->setFallback(TokenFallback::literal("Unknown"));
  templateField_->setFieldStyle(styleEnvironment(this).value<TokenTemplateFieldStyleKey>());
  fieldLayout->addWidget(templateField_);
  layout->addWidget(organize);
  // Typing goes to the store first and comes back through the observer below.
  templateField_->setOnTextChanged([this](const std::string& text) { store_.send(TransferSettingsFeature::templateTextChanged{text}); });
  bindings_.observe(store_, this, [](const TransferSettingsFeature::State& s) { return s.templateText; },
                    [](TransferSettingsFormSectionsView* self, const std::string& text) {
                      const QString value = QString::fromStdString(text);
                      // The text just typed comes back from the store unchanged, and writing it
                      // again would disturb the field during typing. Only a text that differs,
                      // such as one set elsewhere, is put in.
                      if (self->templateField_->text() != value) self->templateField_->setText(value);
                    });

  // The caller's fields.
  if (templateFields)
    if (QWidget* fields = templateFields()) layout->addWidget(fields);

  // Verification.
  auto* verification = new PlainSection(this);
  verification->addHeaderText(tr("Verification"));
  QVBoxLayout* pickers = nullptr;
  verification->addContent(sectionColumn(pickers, verification));
  // The three options have to stand in the order of the CopiedFilePolicy values, as the index is
  // cast to the policy and back.
  copiedPicker_ = addPicker(pickers, tr("New Files"), tr("How to check that the copied files are intact."),
                            {tr("Trust Copies"), tr("Verify Copies"), tr("Verify Copies and Source")}, verification);
  // The same holds here for the two options and ExistingFilePolicy.
  existingPicker_ = addPicker(pickers, tr("Existing Files"), tr("How to decide if a file is already on disk."),
                              {tr("Match by Size"), tr("Match by Contents")}, verification);
  layout->addWidget(verification);
  layout->addStretch();
  // activated is sent for the user's choice only, not for setCurrentIndex, so the observers below
  // can set the pickers without sending an action again. Picking "Verify Copies" sends index 1 as
  // the policy, and the observer then sets index 1.
  connect(copiedPicker_, &QComboBox::activated, this, [this](int index) {
    store_.send(TransferSettingsFeature::copiedFilePolicyChanged{static_cast<CopiedFilePolicy>(index)});
  });
  connect(existingPicker_, &QComboBox::activated, this, [this](int index) {
    store_.send(TransferSettingsFeature::existingFilePolicyChanged{static_cast<ExistingFilePolicy>(index)});
  });
  bindings_.observe(store_, this, [](const TransferSettingsFeature::State& s) { return static_cast<int>(s.copiedFilePolicy); },
                    [](TransferSettingsFormSectionsView* self, int index) { self->copiedPicker_->setCurrentIndex(index); });
  bindings_.observe(store_, this, [](const TransferSettingsFeature::State& s) { return static_cast<int>(s.existingFilePolicy); },
                    [](TransferSettingsFormSectionsView* self, int index) { self->existingPicker_->setCurrentIndex(index); });
}

// Reads the rows from the layout, so the result follows the order on screen. The pointers hold
// only until the next rebuildRows, which deletes the rows.
std::vector<DestinationRowView*> TransferSettingsFormSectionsView::destinationRows() const {
  std::vector<DestinationRowView*> rows;
  for (int i = 0; i < rows_->count(); ++i)
    if (auto* row = dynamic_cast<DestinationRowView*>(rows_->itemAt(i)->widget())) rows.push_back(row);
  return rows;
}

// Starts from nothing each time: the old rows are deleted with their layout items, then one row is
// made per root, in the order of the roots.
void TransferSettingsFormSectionsView::rebuildRows(const OrderedRootURLs& roots) {
  while (auto* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const auto& root : roots) {
    // Stays empty when no volumes were given or none is found for this root; the row is made
    // either way.
    std::optional<DestinationVolume> volume;
    if (volumes_)
      if (const auto* found = volumes_->volume(root)) volume = *found;
    // The root is captured by value, as the list passed in need not outlive this call while the
    // row's callback does.
    auto* row = new DestinationRowView(root.url(), volume, [this, root] { store_.send(TransferSettingsFeature::removeDestinationTapped{root}); });
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the row as its context, this connection ends when the row is deleted.
    connect(row, &QWidget::customContextMenuRequested, row, [this, row, root](const QPoint& point) {
      QMenu menu;
      auto* reveal = menu.addAction(tr("Show in File Manager"));
      connect(reveal, &QAction::triggered, this, [this, root] { store_.send(TransferSettingsFeature::revealInFileManagerButtonTapped{root}); });
      // exec returns once the menu has closed, so the menu can live on the stack. The point is
      // relative to the row and has to be mapped to the screen.
      menu.exec(row->mapToGlobal(point));
    });
    rows_->addWidget(row);
  }
  // Hides the whole column widget, so that an empty list leaves no gap above the line for choosing
  // a folder.
  rows_->parentWidget()->setVisible(!roots.empty());
  empty_->setVisible(roots.empty());
  // The footer only below rows.
  footer_->parentWidget()->setVisible(!roots.empty());
}

}  // namespace pelora
