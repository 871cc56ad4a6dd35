/*
 * Shows the image format part of an export preset and sends the user's changes to the store. One
 * observation delivers the whole state, and showState writes it into all the controls, so it can
 * run again at any time. The pickers carry their enum values as item data, and both directions go
 * by that value, not by the row's position. Writing the state must not look like a gesture: the
 * pickers listen to activated, which only the user causes, and the slider's signals are blocked
 * while it is set. The edge length is the exception in timing, as it is checked and sent only when
 * editing ends.
 */
#include "SettingsFeatureViews/Export/FormatSettingsView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString title(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Plain text keeps Qt from reading a string as markup. A primary label gets no styling of its own.
QLabel* formatSettingsLabel(const QString& text, QWidget* parent,
                            HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// A row's label: its title, and under it a line that may be empty (hidden).
QWidget* rowLabel(const QString& text, QLabel** second, QLabel** first, QWidget* parent) {
  // Both pointers are outputs, and the one for the second line comes before the one for the title.
  // With a null `second` no second line is made at all; with a null `first` the title is made but
  // not handed back.
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  QLabel* titleLabel = formatSettingsLabel(text, box);
  layout->addWidget(titleLabel);
  if (first) *first = titleLabel;
  if (second) {
    *second = formatSettingsLabel({}, box, HierarchicalLevel::secondary);
    (*second)->setWordWrap(true);
    layout->addWidget(*second);
  }
  return box;
}

// A row: the label at the leading edge, the controls at the trailing one.
QHBoxLayout* addRow(QWidget* row, QWidget* label) {
  // The label has the only stretch, which pushes the controls to the trailing edge. The caller
  // adds them to the returned layout in the order in which they should appear.
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(label, 1, Qt::AlignTop);
  return layout;
}

// The name is for assistive tools and is not drawn. The width follows the items, which matters for
// the bit depths, as their list is refilled while the view is up.
QComboBox* picker(const QString& name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setAccessibleName(name);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return box;
}

// Selects the row whose data is `value`, none when no row has it.
void select(QComboBox* box, int value) {
  // The blocker keeps the change silent. For a value without a row findData gives -1, and index -1
  // clears the selection. A stored PNG filter other than the two listed thus shows as a blank
  // picker, and the state keeps its value.
  const QSignalBlocker blocker(box);
  box->setCurrentIndex(box->findData(value));
}

// Full size has no explanation; showState hides the line for it as well.
QString sizeLine(FormatSettingsFeature::SizeOption size) {
  switch (size) {
    case FormatSettingsFeature::SizeOption::fullSize: return {};
    case FormatSettingsFeature::SizeOption::longEdge:
      return QStringLiteral("Resized to the longer side, preserving aspect ratio.");
    case FormatSettingsFeature::SizeOption::shortEdge:
      return QStringLiteral("Resized to the shorter side, preserving aspect ratio.");
  }
  return {};
}

// sRGB has no explanation, and showState hides the line by its own test for sRGB. Another colour
// space without a text would need both places changed.
QString colorLine(FormatSettingsFeature::ColorSpaceOption space) {
  switch (space) {
    case FormatSettingsFeature::ColorSpaceOption::adobeRGB:
      return QStringLiteral("Adobe RGB is common in professional print workflows.");
    case FormatSettingsFeature::ColorSpaceOption::displayP3:
      return QStringLiteral("Display P3 for display on modern devices.");
    case FormatSettingsFeature::ColorSpaceOption::itur2020:
      return QStringLiteral("ITU-R BT.2020 for color-managed workflows that require it.");
    case FormatSettingsFeature::ColorSpaceOption::proPhotoRGB:
      return QStringLiteral("ProPhoto for color-managed professional workflows that require it.");
    case FormatSettingsFeature::ColorSpaceOption::sRGB: return {};
  }
  return {};
}

// The digits follow the user's locale. The constructor also measures this text to fix the width of
// the quality label.
QString percent(int number) { return QLocale().toString(number) + QStringLiteral("%"); }

}  // namespace

FormatSettingsView::FormatSettingsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("FormatSettingsView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* section = new SettingsFormSection(QStringLiteral("Image Format"), this);
  outer->addWidget(section);
  QWidget* group = section->group();

  // Image size: the mode, and for a resize the edge length in pixels.
  auto* sizeRow = new QWidget(group);
  QHBoxLayout* sizeLayout = addRow(sizeRow, rowLabel(QStringLiteral("Image Size"), &sizeDescription_, nullptr, sizeRow));
  size_ = picker(QStringLiteral("Size"), sizeRow);
  // The option's number is the item data. The handlers cast it back and select() searches for it,
  // so the rows can change order without harm.
  for (FormatSettingsFeature::SizeOption option : FormatSettingsFeature::allSizes)
    size_->addItem(title(enumText(option)), int(option));
  sizeLayout->addWidget(size_, 0, Qt::AlignTop);
  edgeGroup_ = new QWidget(sizeRow);
  auto* edgeLayout = new QHBoxLayout(edgeGroup_);
  edgeLayout->setContentsMargins(0, 0, 0, 0);
  edgeLayout->setSpacing(4);
  edge_ = new QLineEdit(edgeGroup_);
  edge_->setAccessibleName(QStringLiteral("Size"));
  // Room for seven digits and a separator, with 12 pixels to spare, measured in the font the field
  // has at this moment.
  edge_->setFixedWidth(edge_->fontMetrics().horizontalAdvance(QStringLiteral("000,0000")) + 12);
  edgeLayout->addWidget(edge_);
  edgeLayout->addWidget(formatSettingsLabel(QStringLiteral("pixels"), edgeGroup_));
  edgeGroup_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  sizeLayout->addWidget(edgeGroup_, 0, Qt::AlignTop);
  section->addRow(sizeRow);

  // File format: the format and its bit depth, then its quality or compression.
  auto* formatRow = new QWidget(group);
  QHBoxLayout* formatLayout = addRow(formatRow, rowLabel(QStringLiteral("File Format"), nullptr, nullptr, formatRow));
  format_ = picker(QStringLiteral("Format"), formatRow);
  for (FormatSettingsFeature::DataFormatOption option : FormatSettingsFeature::allDataFormats)
    format_->addItem(title(enumText(option)), int(option));
  formatLayout->addWidget(format_, 0, Qt::AlignTop);
  // Left empty here, since the choices depend on the file format; showState fills it.
  bitDepth_ = picker(QStringLiteral("Bit Depth"), formatRow);
  formatLayout->addWidget(bitDepth_, 0, Qt::AlignTop);
  section->addRow(formatRow);

  // One row serves all formats: it holds the quality slider, the PNG filter and the TIFF
  // compression side by side, and showState makes one of them visible and sets the title.
  auto* secondRow = new QWidget(group);
  QHBoxLayout* secondLayout = addRow(secondRow, rowLabel({}, nullptr, &secondLabel_, secondRow));
  quality_ = new QWidget(secondRow);
  auto* qualityLayout = new QHBoxLayout(quality_);
  qualityLayout->setContentsMargins(0, 0, 0, 0);
  slider_ = settingsSlider(Qt::Horizontal, quality_);
  // showState clamps the stored number to the same 60 and 100, so the two places have to change
  // together.
  slider_->setRange(60, 100);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setMinimumWidth(160);
  qualityLayout->addWidget(slider_, 1);
  qualityLabel_ = formatSettingsLabel({}, quality_);
  // As wide as "100%", so the slider stays put as the number changes.
  qualityLabel_->setFixedWidth(qualityLabel_->fontMetrics().horizontalAdvance(percent(100)) + 2);
  qualityLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  qualityLayout->addWidget(qualityLabel_);
  secondLayout->addWidget(quality_, 0, Qt::AlignTop);
  // Only the filters and methods with a title of their own get a row.
  pngFilter_ = picker(QStringLiteral("PNG Filter"), secondRow);
  pngFilter_->addItem(QStringLiteral("None"), int(PNGCompressionFilter::noFilters));
  pngFilter_->addItem(QStringLiteral("Adaptive"), int(PNGCompressionFilter::adaptive));
  secondLayout->addWidget(pngFilter_, 0, Qt::AlignTop);
  tiffCompression_ = picker(QStringLiteral("TIFF Compression"), secondRow);
  tiffCompression_->addItem(QStringLiteral("None"), int(TIFFCompressionMethod::noCompression));
  tiffCompression_->addItem(QStringLiteral("LZW"), int(TIFFCompressionMethod::lzw));
  tiffCompression_->addItem(QStringLiteral("ZIP"), int(TIFFCompressionMethod::zip));
  secondLayout->addWidget(tiffCompression_, 0, Qt::AlignTop);
  section->addRow(secondRow);

  // Colour profile.
  auto* colorRow = new QWidget(group);
  QHBoxLayout* colorLayout =
      addRow(colorRow, rowLabel(QStringLiteral("Color Profile"), &colorDescription_, nullptr, colorRow));
  colorProfile_ = picker(QStringLiteral("Color Profile"), colorRow);
  for (FormatSettingsFeature::ColorSpaceOption option : FormatSettingsFeature::allColorSpaces)
    colorProfile_->addItem(title(enumText(option)), int(option));
  colorLayout->addWidget(colorProfile_, 0, Qt::AlignTop);
  section->addRow(colorRow);

  auto* footer = formatSettingsLabel(
      QStringLiteral("Color Profile does not change image rendering, but it can affect how colors appear when viewing "
                     "the exported file in other software and devices. sRGB is recommended unless you have specific "
                     "requirements."),
      section, HierarchicalLevel::secondary);
  footer->setWordWrap(true);
  footer->setAlignment(Qt::AlignHCenter);
  section->setFooter(footer);

  // Every choice is sent; the controls follow the state.
  connect(size_, &QComboBox::activated, this, [this](int index) {
    // Size, format and colour profile are sent as a plain change of one state field. Bit depth,
    // filter, compression and quality have actions of their own.
    store_.send(FormatSettingsFeature::binding{BindingAction<FormatSettingsFeature::State>::set(
        &FormatSettingsFeature::State::size, FormatSettingsFeature::SizeOption(size_->itemData(index).toInt()))});
  });
  connect(format_, &QComboBox::activated, this, [this](int index) {
    store_.send(FormatSettingsFeature::binding{BindingAction<FormatSettingsFeature::State>::set(
        &FormatSettingsFeature::State::dataFormat,
        FormatSettingsFeature::DataFormatOption(format_->itemData(index).toInt()))});
  });
  connect(colorProfile_, &QComboBox::activated, this, [this](int index) {
    store_.send(FormatSettingsFeature::binding{BindingAction<FormatSettingsFeature::State>::set(
        &FormatSettingsFeature::State::colorSpace,
        FormatSettingsFeature::ColorSpaceOption(colorProfile_->itemData(index).toInt()))});
  });
  // The row's value is read before anything is sent, so a refill of the list by showState cannot
  // change what goes out.
  connect(bitDepth_, &QComboBox::activated, this, [this](int index) {
    store_.send(FormatSettingsFeature::formatPixelsChanged{
        FormatSettingsFeature::FormatPixels(bitDepth_->itemData(index).toInt())});
  });
  connect(pngFilter_, &QComboBox::activated, this, [this](int index) {
    store_.send(
        FormatSettingsFeature::pngCompressionOptionChanged{PNGCompressionFilter(pngFilter_->itemData(index).toInt())});
  });
  connect(tiffCompression_, &QComboBox::activated, this, [this](int index) {
    store_.send(FormatSettingsFeature::tiffCompressionOptionChanged{
        TIFFCompressionMethod(tiffCompression_->itemData(index).toInt())});
  });
  // valueChanged also comes from setValue, which is why showState blocks the slider. The label is
  // set right here, so it follows the handle without waiting for the state.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    qualityLabel_->setText(percent(value));
    store_.send(FormatSettingsFeature::formatQualityNumberChanged{double(value)});
  });
  // Comes on Return or when the field loses focus, not with each key. On the way to 2048 the
  // unfinished 2, 20 and 204 are therefore not sent.
  connect(edge_, &QLineEdit::editingFinished, this, [this] { commitEdge(); });

  // Takes the whole state, as showState needs nearly all of it. It has to stay last, after all the
  // controls that showState uses have been made.
  token_ = store_.observe([](const FormatSettingsFeature::State& s) { return s; },
                          [this](const FormatSettingsFeature::State& s) { showState(s); });
}

// Reads the field and either sends a new length or puts the stored one back, so the field does not
// keep an entry that was refused.
void FormatSettingsView::commitEdge() {
  bool ok = false;
  // Reads the number as the locale writes it: with English settings both "2048" and " 2,048 " give
  // 2048.
  const int value = QLocale().toInt(edge_->text().trimmed(), &ok);
  // A text that is no number gives 0 with `ok` false, so `ok` is tested as well as the range. Both
  // limits are allowed values.
  if (ok && value >= FormatSettingsFeature::minimumEdgePixels && value <= FormatSettingsFeature::maximumEdgePixels) {
    store_.send(FormatSettingsFeature::sizeEdgePixelsChanged{value});
    // Rewrites the field even if the length did not change: with 2048 stored, a typed "2048"
    // becomes "2,048" under English settings. The state is read only after asking whether the
    // store is available.
    if (store_.isAvailable()) showState(store_.state());
  } else if (store_.isAvailable()) {
    // Nothing is sent; the field shows the length again.
    edge_->setText(QLocale().toString(store_.state().sizeEdgePixels));
  }
}

// Writes the state into every control, including those hidden for the current format, so each is
// right as soon as it appears. It sends nothing.
void FormatSettingsView::showState(const FormatSettingsFeature::State& state) {
  select(size_, int(state.size));
  // Full size hides both the explanation and the edge length, though the length is still written
  // to its field below.
  const bool resized = state.size != FormatSettingsFeature::SizeOption::fullSize;
  sizeDescription_->setText(sizeLine(state.size));
  sizeDescription_->setVisible(resized);
  edgeGroup_->setVisible(resized);
  const QString edgeText = QLocale().toString(state.sizeEdgePixels);
  // Setting the same text again would move the cursor and drop the selection, so equal text is
  // left alone.
  if (edge_->text() != edgeText) edge_->setText(edgeText);

  select(format_, int(state.dataFormat));
  const auto pixels = FormatSettingsFeature::availablePixels(state.dataFormat);
  {
    // The list is rebuilt each time, because the format decides the choices. The first item added
    // to an empty box becomes current by itself, so select() has to follow the refill.
    const QSignalBlocker blocker(bitDepth_);
    bitDepth_->clear();
    for (FormatSettingsFeature::FormatPixels option : pixels) bitDepth_->addItem(title(enumText(option)), int(option));
  }
  // A bit depth the format does not offer shows no row.
  select(bitDepth_, int(state.formatPixels));
  // A format without a choice of bit depths hides the picker instead of showing an empty one.
  bitDepth_->setVisible(!pixels.empty());

  // These two formats have a quality number, so they share the slider; only the row's title
  // differs.
  const bool lossy = state.dataFormat == FormatSettingsFeature::DataFormatOption::heif ||
                     state.dataFormat == FormatSettingsFeature::DataFormatOption::jpg;
  // There is no default case, so the compiler can point out a format that was added without a
  // title.
  switch (state.dataFormat) {
    case FormatSettingsFeature::DataFormatOption::heif: secondLabel_->setText(QStringLiteral("HEIC Quality")); break;
    case FormatSettingsFeature::DataFormatOption::jpg: secondLabel_->setText(QStringLiteral("JPG Quality")); break;
    case FormatSettingsFeature::DataFormatOption::png: secondLabel_->setText(QStringLiteral("PNG Filter")); break;
    case FormatSettingsFeature::DataFormatOption::tiff:
      secondLabel_->setText(QStringLiteral("TIFF Compression"));
      break;
  }
  // For each of the four formats exactly one of these three is visible: the slider for HEIF and
  // JPG, and a picker for PNG or TIFF.
  quality_->setVisible(lossy);
  pngFilter_->setVisible(state.dataFormat == FormatSettingsFeature::DataFormatOption::png);
  tiffCompression_->setVisible(state.dataFormat == FormatSettingsFeature::DataFormatOption::tiff);
  const int number = state.formatQualityNumber();
  {
    // Without the blocker, showing a state could change it. For a stored 45 the slider moves to
    // 60, and its valueChanged would send 60 back over the 45. As it is, the handle rests at 60
    // while the label says 45%.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(std::clamp(number, 60, 100));
  }
  // The label shows the stored number, also below the slider's range.
  qualityLabel_->setText(percent(number));
  // Set for every format, also while the pickers are hidden, so a switch to PNG or TIFF finds them
  // up to date.
  select(pngFilter_, int(state.pngCompressionFilter));
  select(tiffCompression_, int(state.tiffCompressionMethod));

  select(colorProfile_, int(state.colorSpace));
  colorDescription_->setText(colorLine(state.colorSpace));
  // sRGB is the one choice without a line, and hiding the empty label also removes its gap from
  // the row.
  colorDescription_->setVisible(state.colorSpace != FormatSettingsFeature::ColorSpaceOption::sRGB);
}

}  // namespace pelora
