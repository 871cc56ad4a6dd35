#include "SettingsModel/PathBindingStatus.h"

#include "IssueReporting/ErrorDescription.h"

#include <type_traits>

namespace pelora {

std::string localizedDescription(const std::exception_ptr& error) {
  return describeError(error, "The operation couldn't be completed.");
}

namespace {

PathBindingStatus::Case statusOf(const PathBindingState& state) {
  return std::visit(
      [](const auto& current) -> PathBindingStatus::Case {
        using S = std::decay_t<decltype(current)>;
        if constexpr (std::is_same_v<S, PathBindingState::Open>) {
          return PathBindingStatus::Open{};
        } else if constexpr (std::is_same_v<S, PathBindingState::Offline>) {
          return PathBindingStatus::Offline{current.volumeName};
        } else {
          return PathBindingStatus::Unresolvable{localizedDescription(current.error)};
        }
      },
      state.value);
}

// The texts differ only in their endings, so one table serves both.
struct Texts {
  std::string_view namedOfflineEnding;
  std::string_view unnamedOffline;
  std::string_view unresolvable;
  std::string_view missing;
};

std::optional<std::string> message(const PathBindingStatus::Case& status, const Texts& texts) {
  if (const auto* offline = std::get_if<PathBindingStatus::Offline>(&status)) {
    if (offline->volumeName) return "\"" + *offline->volumeName + "\"" + std::string(texts.namedOfflineEnding);
    return std::string(texts.unnamedOffline);
  }
  if (std::holds_alternative<PathBindingStatus::Unresolvable>(status)) return std::string(texts.unresolvable);
  if (std::holds_alternative<PathBindingStatus::Missing>(status)) return std::string(texts.missing);
  return std::nullopt;
}

}  // namespace

PathBindingStatus::PathBindingStatus(const PathBindingState& state) : value(statusOf(state)) {}

std::optional<std::string> PathBindingStatus::projectsFolderMessage() const {
  static constexpr Texts texts{
      " isn't connected. Reconnect it, or choose a different location in Settings.",
      "The projects folder isn't available. Please choose a different location in Settings.",
      "Couldn't open the projects folder. Please choose a different location in Settings.",
      "A projects folder isn't set up on this machine. Please choose a different location in Settings."};
  return message(value, texts);
}

std::optional<std::string> PathBindingStatus::locationMessage() const {
  static constexpr Texts texts{" isn't connected. Reconnect it, or choose a different location.",
                               "Isn't available. Reconnect it, or choose a different location.",
                               "Couldn't be opened. Choose a different location.",
                               "Missing on this computer. Choose its location."};
  return message(value, texts);
}

}  // namespace pelora
