/*
 * Builds, extends, evaluates and compares chains of enabled flags. The chain stores readers, not
 * bools, so evaluating, comparing and dumping all fetch the flags' values at the moment of the
 * call.
 */
#include "EditorPanelsFeature/EnabledContext.h"

namespace pelora {

EnabledContext EnabledContext::constant(bool isEnabled) { return EnabledContext(Flag::constant(isEnabled)); }
EnabledContext::EnabledContext(const EnabledContext&) = default;
EnabledContext::EnabledContext(EnabledContext&&) noexcept = default;
EnabledContext& EnabledContext::operator=(const EnabledContext&) = default;
EnabledContext& EnabledContext::operator=(EnabledContext&&) noexcept = default;
EnabledContext::~EnabledContext() = default;
EnabledContext::EnabledContext(const Shared<bool>& flag) : chain_{flag.reader()} {}
EnabledContext::EnabledContext(Flag flag) : chain_{std::move(flag)} {}

EnabledContext EnabledContext::appending(const Shared<bool>& flag) const { return appending(flag.reader()); }
EnabledContext EnabledContext::appending(Flag flag) const {
  // Works on a copy: appending an off flag to [true] returns [true, false] and leaves the receiver
  // at [true].
  EnabledContext extended = *this;
  extended.chain_.push_back(std::move(flag));
  return extended;
}

bool EnabledContext::isEnabled() const {
  for (const Flag& flag : chain_)
    if (!flag.get()) return false;
  return true;
}

bool operator==(const EnabledContext& a, const EnabledContext& b) {
  if (&a == &b) return true;
  // Length counts even when the outcome is the same: [true] and [true, true] are both on, yet not
  // equal.
  if (a.chain_.size() != b.chain_.size()) return false;
  for (std::size_t i = 0; i < a.chain_.size(); ++i)
    if (a.chain_[i].get() != b.chain_[i].get()) return false;
  return true;
}

void Dumper<EnabledContext>::dump(std::string& out, const EnabledContext& context) {
  out += "EnabledContext([";
  bool first = true;
  for (const auto& flag : context.chain()) {
    // exchange returns the old value, so only the first flag goes without a comma:
    // "EnabledContext([true, false])".
    if (!std::exchange(first, false)) out += ", ";
    out += flag.get() ? "true" : "false";
  }
  out += "])";
}

}  // namespace pelora
