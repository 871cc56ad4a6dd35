#include "EditorControls/NumberFormat.h"

#include <unicode/numberformatter.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QString>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

// Follows the system locale: its name is read once and again after every
// locale change that reaches the application.
class SystemLocaleWatcher final : public QObject {
 public:
  SystemLocaleWatcher() {
    if (auto* app = QCoreApplication::instance()) {
      setParent(app);
      app->installEventFilter(this);
    }
  }

  Locale locale() {
    std::lock_guard lock(mutex_);
    if (!name_) name_ = QLocale::system().name().toStdString();
    return Locale{*name_};
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
      std::lock_guard lock(mutex_);
      name_.reset();
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> name_;
};

SystemLocaleWatcher& systemLocaleWatcher() {
  // Owned by the application once there is one; lives to the end otherwise.
  static SystemLocaleWatcher* watcher = new SystemLocaleWatcher();
  return *watcher;
}

// Formatters are immutable once made; one per locale and digit count.
const icu::number::LocalizedNumberFormatter& formatter(const Locale& locale, int fractionLength) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, int>, std::unique_ptr<icu::number::LocalizedNumberFormatter>> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[{locale.identifier, fractionLength}];
  if (!slot) {
    slot = std::make_unique<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::withLocale(icu::Locale(locale.identifier.c_str()))
            .precision(icu::number::Precision::fixedFraction(fractionLength))
            .roundingMode(UNUM_ROUND_HALFEVEN));
  }
  return *slot;
}

}  // namespace

NumberLocaleKey::Value NumberLocaleKey::liveValue() {
  return [] { return systemLocaleWatcher().locale(); };
}

Locale currentNumberLocale() { return dependency<NumberLocaleKey>()(); }

QString formatNumber(double x, int fractionLength) { return formatNumber(x, fractionLength, currentNumberLocale()); }

QString formatNumber(double x, int fractionLength, const Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = formatter(locale, std::max(fractionLength, 0)).formatDouble(x, status).toString(status);
  if (U_FAILURE(status)) return QString::number(x, 'f', std::max(fractionLength, 0));
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::optional<double> parseNumber(const QString& text) { return parseNumber(text, currentNumberLocale()); }

std::optional<double> parseNumber(const QString& text, const Locale& locale) {
  // Right-to-left locales write invisible direction marks around the sign
  // (ICU and Qt alike), which Qt's reader refuses; they carry no value.
  QString bare;
  bare.reserve(text.size());
  for (const QChar c : text)
    if (c.category() != QChar::Other_Format) bare.append(c);
  const QString trimmed = bare.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = QLocale(QString::fromStdString(locale.identifier)).toDouble(trimmed, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace pelora
