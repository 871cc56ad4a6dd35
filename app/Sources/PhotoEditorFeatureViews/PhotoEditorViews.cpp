#include "PhotoEditorFeatureViews/PhotoEditorViews.h"

#include <QLabel>
#include <QVBoxLayout>

#include "CropEditorFeature/GeometryEditorView.h"
#include "DetailEditorFeature/DetailEditorView.h"

namespace pelora {

namespace {

constexpr const char* insetsProperty = "photoEditorSafeAreaInsets";

QLabel* centredLabel(QWidget* parent, const QString& text) {
  auto* layout = new QVBoxLayout(parent);
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  return label;
}

}  // namespace

void setPhotoEditorSafeAreaInsets(QWidget* widget, const QMargins& insets) {
  widget->setProperty(insetsProperty, QVariant::fromValue(insets));
}

QMargins photoEditorSafeAreaInsets(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(insetsProperty);
    if (value.isValid()) return value.value<QMargins>();
  }
  return {};
}

PhotoEditorDevelopView::PhotoEditorDevelopView(PhotoEditorStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("PhotoEditorDevelopView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  label_ = centredLabel(this, "Loading…");
  observation_ = store_.observe(
      [](const PhotoEditorFeature::State& s) { return s.detailEditor.identity(); },
      [this](std::uint64_t) {
        delete editorView_;
        editorView_ = nullptr;
        clearMask();
        const auto editor = store_.scopePresented(&PhotoEditorFeature::State::detailEditor,
                                                  &PhotoEditorFeature::detailEditor::action);
        isLoading_ = !editor;
        label_->setVisible(isLoading_);
        setAttribute(Qt::WA_TransparentForMouseEvents, isLoading_);
        if (editor) {
          editorView_ = new DetailEditorView(*editor, this);
          layout()->addWidget(editorView_);
          // What the columns let through, this view lets through too.
          editorView_->setOnMaskChanged([this](const QRegion& region) {
            if (editorView_) setMask(region.translated(editorView_->pos()));
          });
        }
      });
}

void PhotoEditorDevelopView::showEvent(QShowEvent* event) {
  // The columns sit inside the insets they are placed under.
  layout()->setContentsMargins(photoEditorSafeAreaInsets(this));
  QWidget::showEvent(event);
}

PhotoEditorCropView::PhotoEditorCropView(PhotoEditorStore store, bool isMatchDevelop, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), isMatchDevelop_(isMatchDevelop) {
  setObjectName("PhotoEditorCropView");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  label_ = centredLabel(this, "Loading…");
  observation_ = store_.observe(
      [](const PhotoEditorFeature::State& s) { return s.cropEditor.identity(); },
      [this](std::uint64_t) {
        delete editorView_;
        editorView_ = nullptr;
        const auto editor = store_.scopePresented(&PhotoEditorFeature::State::cropEditor,
                                                  &PhotoEditorFeature::cropEditor::action);
        isLoading_ = !editor;
        label_->setVisible(isLoading_);
        // The editor takes the pointer; the loading view lets it through.
        setAttribute(Qt::WA_TransparentForMouseEvents, isLoading_);
        if (editor) {
          editorView_ = new GeometryEditorView(*editor, 75, this);
          layout()->addWidget(editorView_);
        }
      });
}

void PhotoEditorCropView::showEvent(QShowEvent* event) {
  // The geometry editor is padded by the insets it is placed under.
  layout()->setContentsMargins(photoEditorSafeAreaInsets(this));
  QWidget::showEvent(event);
}

PhotoEditorDisplayModifier::PhotoEditorDisplayModifier(Kind kind, QWidget* display, QWidget* parent)
    : QWidget(parent), kind_(kind), display_(display), info_(new QLabel(this)) {
  display_->setParent(this);
  info_->setObjectName("photoEditorInfo");
  info_->setAlignment(Qt::AlignCenter);
  info_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = info_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.55f));
  info_->setPalette(palette);
  info_->hide();
}

void PhotoEditorDisplayModifier::setEditor(std::optional<PhotoEditorStore> editor) {
  editor_ = std::move(editor);
  observation_ = {};
  if (!editor_) {
    info_->hide();
    info_->clear();
  } else {
    observation_ = editor_->observe(
        [](const PhotoEditorFeature::State& s) {
          const auto item = s.editableItem.get();
          return item ? item->originalFileName.value_or("") : std::string();
        },
        [this](const std::string& name) { info_->setText(QString::fromStdString(name)); });
    info_->show();
  }
  layoutChildren();
}

QString PhotoEditorDisplayModifier::infoText() const { return info_->isVisibleTo(this) ? info_->text() : QString(); }

void PhotoEditorDisplayModifier::showEvent(QShowEvent* event) {
  layoutChildren();
  QWidget::showEvent(event);
}

void PhotoEditorDisplayModifier::resizeEvent(QResizeEvent*) { layoutChildren(); }

void PhotoEditorDisplayModifier::layoutChildren() {
  const QRect area = rect().marginsRemoved(photoEditorSafeAreaInsets(this));
  const int infoHeight = editor_ ? info_->sizeHint().height() + 8 : 0;
  display_->setGeometry(area.adjusted(0, 0, 0, -infoHeight));
  info_->setGeometry(area.left(), area.bottom() + 1 - infoHeight, area.width(), infoHeight);
}

}  // namespace pelora
