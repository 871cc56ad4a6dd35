#include "LocalizedText/LocalizedStandardOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Dependencies/Dependencies.h"

namespace pelora {

// ICU collators are safe for concurrent comparisons once configured; only
// their creation and attribute changes need exclusive access.
struct LocalizedStandardOrder::Collator {
  std::unique_ptr<icu::Collator> collator;
};


LocalizedStandardOrder::LocalizedStandardOrder(const Locale& locale) {
  // One collator per locale for the process: opening one reads ICU's
  // tailoring data, which costs far more than the comparisons it serves.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Collator>> cache;
  std::lock_guard lock(mutex);
  auto& entry = cache[locale.identifier];
  if (!entry) {
    auto made = std::make_shared<Collator>();
    UErrorCode status = U_ZERO_ERROR;
    made->collator.reset(icu::Collator::createInstance(icu::Locale(locale.identifier.c_str()), status));
    if (U_FAILURE(status) || !made->collator) {
      status = U_ZERO_ERROR;
      made->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (made->collator) {
      status = U_ZERO_ERROR;
      // Secondary strength: accents count, letter case does not.
      made->collator->setStrength(icu::Collator::SECONDARY);
      made->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    entry = std::move(made);
  }
  collator_ = entry;
}

LocalizedStandardOrder LocalizedStandardOrder::current() { return LocalizedStandardOrder(dependency<LocaleKey>()); }

int LocalizedStandardOrder::compare(std::string_view a, std::string_view b) const {
  if (collator_->collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
  }
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

int LocalizedStandardOrder::compareIgnoringTies(std::string_view a, std::string_view b) const {
  if (collator_->collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
  }
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

std::string LocalizedStandardOrder::sortKeyIgnoringTies(std::string_view text) const {
  if (collator_->collator) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string key(64, '\0');
    for (;;) {
      const std::int32_t length = collator_->collator->getSortKey(
          unicode, reinterpret_cast<std::uint8_t*>(key.data()), static_cast<std::int32_t>(key.size()));
      if (length <= 0) break;
      if (static_cast<std::size_t>(length) <= key.size()) {
        // The length counts the key's terminating zero byte, which is kept
        // out so that a key that is a prefix of another orders first.
        key.resize(static_cast<std::size_t>(length) - 1);
        return key;
      }
      key.resize(static_cast<std::size_t>(length));
    }
  }
  return std::string(text);
}

int localizedStandardCompare(std::string_view a, std::string_view b, const Locale& locale) {
  return LocalizedStandardOrder(locale).compare(a, b);
}

}  // namespace pelora
