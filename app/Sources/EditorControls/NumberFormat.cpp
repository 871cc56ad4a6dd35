#include "EditorControls/NumberFormat.h"

#include <unicode/numberformatter.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QThread>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

// Forgets the system locale's name whenever the application hears of a
// locale change. A child of its application, so it goes with it.
class LocaleChangeFilter final : public QObject {
 public:
  LocaleChangeFilter(QCoreApplication* app, std::function<void()> changed)
      : QObject(app), changed_(std::move(changed)) {
    app->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) changed_();
    return false;
  }

 private:
  std::function<void()> changed_;
};

// The system locale's name, read once and again after every locale change
// that reaches the application. The filter belongs to the application that
// was current when it was made; once that application is gone, the next one
// gets a filter of its own and the name is read again.
class SystemLocale {
 public:
  Locale current() {
    std::lock_guard lock(mutex_);
    QCoreApplication* app = QCoreApplication::instance();
    // Made on the application's thread, where its events are filtered.
    if (app && !filter_ && QThread::currentThread() == app->thread()) {
      filter_ = new LocaleChangeFilter(app, [this] { forget(); });
      name_.reset();
    }
    if (!name_) name_ = QLocale::system().name().toStdString();
    return Locale{*name_};
  }

 private:
  void forget() {
    std::lock_guard lock(mutex_);
    name_.reset();
  }

  std::mutex mutex_;
  std::optional<std::string> name_;
  QPointer<LocaleChangeFilter> filter_;
};

SystemLocale& systemLocale() {
  // Never destroyed: numbers may be written on any thread up to the exit.
  static SystemLocale* locale = new SystemLocale();
  return *locale;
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
  return [] { return systemLocale().current(); };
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
