// The control that edits a naming template wherever presets and templates
// are edited: the bordered editor, a one-line sample of what the template
// produces, and one line per problem of the template. The caller binds the
// text and chooses the token set (known and offered keys), the resolver (the
// sample's values), the fallback (what stands in for an unresolved token)
// and the style. The sample and the problems follow every change.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TokenTemplating/TokenTemplating.h"

class QLabel;
class QVBoxLayout;

namespace pelora {

class TokenTemplateEditor;

// The editor in its box: 18 high, 8 inside a rounded border (radius 4)
// stroked in the primary foreground at 20 %.
class TokenTemplateTextField final : public QWidget {
 public:
  explicit TokenTemplateTextField(QWidget* parent = nullptr);
  TokenTemplateEditor* editor() const { return editor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TokenTemplateEditor* editor_;
};

// The resolved sample at the leading edge, elided in the middle, in the
// editing font one point smaller; "Sample" at the trailing edge.
class TokenTemplateResolvedView final : public QWidget {
 public:
  explicit TokenTemplateResolvedView(QWidget* parent = nullptr);
  void setSample(QString sample);
  const QString& sample() const { return sample_; }
  // The sample as it fits the width it has now.
  QString displayedSample() const;
  void setFieldStyle(const TokenTemplateFieldStyle& style);
  QLabel* sampleLabel() const { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFont font_;
  QString sample_;
  QLabel* label_;
  QWidget* sampleArea_;
};

// One line per issue, in the error colour, centred on one another; nothing
// (and no space) without issues.
class TokenTemplateErrorsView final : public QWidget {
 public:
  explicit TokenTemplateErrorsView(QWidget* parent = nullptr);
  void setMessages(const QStringList& messages, const QColor& color);
  QStringList messages() const;
  const QList<QLabel*>& lines() const { return lines_; }

 private:
  QVBoxLayout* layout_;
  QList<QLabel*> lines_;
};

class TokenTemplateField final : public QWidget {
 public:
  explicit TokenTemplateField(QWidget* parent = nullptr);

  QString text() const;
  // From the binding; sends nothing back.
  void setText(const QString& text);
  // Every edit of the user, with the whole template.
  void setOnTextChanged(std::function<void(const std::string&)> onTextChanged);

  const TokenSet& tokenSet() const { return tokenSet_; }
  void setTokenSet(TokenSet tokenSet);
  void setResolver(std::shared_ptr<const TokenResolver> resolver);
  void setFallback(TokenFallback fallback);
  const TokenTemplateFieldStyle& fieldStyle() const { return style_; }
  void setFieldStyle(TokenTemplateFieldStyle style);

  TokenTemplateEditor* editor() const;
  TokenTemplateTextField* textField() const { return textField_; }
  TokenTemplateResolvedView* resolvedView() const { return resolved_; }
  TokenTemplateErrorsView* errorsView() const { return errors_; }

 private:
  void refresh();

  TokenSet tokenSet_;
  std::shared_ptr<const TokenResolver> resolver_;
  TokenFallback fallback_;
  TokenTemplateFieldStyle style_;
  std::function<void(const std::string&)> onTextChanged_;
  TokenTemplateTextField* textField_;
  TokenTemplateResolvedView* resolved_;
  TokenTemplateErrorsView* errors_;
};

}  // namespace pelora
