// The one-line summary of an export format ("JPG 100% • Original size") as
// a plain label that takes the surrounding font and colour; the settings
// form shows its format's line alone.
#pragma once

#include <QLabel>

#include "ExportSettingsModel/ExportFormat.h"
#include "ExportSettingsModel/ExportSettings.h"

namespace pelora {

class ExportFormatTechView : public QLabel {
 public:
  explicit ExportFormatTechView(ExportFormat format, QWidget* parent = nullptr);
  const ExportFormat& format() const { return format_; }
  // Shows `format`'s line from now on.
  void setFormat(ExportFormat format);

 private:
  ExportFormat format_;
};

class ExportSettingsTechView : public ExportFormatTechView {
 public:
  explicit ExportSettingsTechView(const ExportSettings& settings, QWidget* parent = nullptr)
      : ExportFormatTechView(settings.format, parent) {}
};

}  // namespace pelora
