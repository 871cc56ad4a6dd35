/*
 * Holds the parts of typed drops that need no template: decoding a URL, reporting failed items,
 * queueing the load, and a delegate that passes calls on to a list of members. Decoding signals
 * failure by throwing, which loadValue catches and hands to the reporting functions, so one bad
 * item does not stop the rest.
 */
#include "TypedDrop/TypedDrop.h"

#include <algorithm>

#include "Coding/UTF8.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {
namespace {

// Lists the ASCII characters itself, since std::isspace depends on the locale and must not be
// given a negative char.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

URL DropDecoding<URL>::decode(std::string_view bytes, const UTType& type) {
  if (!isWellFormedUTF8(bytes)) throw InvalidURLData();
  while (!bytes.empty() && isSpace(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && isSpace(bytes.back())) bytes.remove_suffix(1);
  auto url = URL::fromString(bytes);
  if (!url) throw InvalidURLData();
  // A web page or a relative reference dragged in is no file to import.
  if (type.conforms(UTType::fileURL()) && !url->isFileURL()) throw InvalidURLData();
  return *url;
}

namespace detail {

void reportDropDecodingFailure(const std::string& typeName, const UTType& type, const std::exception_ptr& error) {
  reportIssue("Failed to decode " + typeName + " from data of type: " + type.identifier() + " (" +
              describeError(error) + ")");
}

void reportDropLoadingFailure(const UTType& type, const std::exception_ptr& error) {
  reportIssue("No data of type: " + type.identifier() + " from loadDataRepresentation (" + describeError(error) + ")");
}

// The queue is looked up at this call, not when the job runs.
void enqueueOnMainQueue(std::function<void()> job) { dependency<MainQueueKey>()->enqueue(std::move(job)); }

}  // namespace detail

std::vector<UTType> DropDelegates::contentTypes() const {
  std::vector<UTType> types;
  for (const auto& delegate : delegates_)
    for (const auto& type : delegate->contentTypes())
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  return types;
}

// A member that refused, or was not asked, is still told of entering and asked to perform.
bool DropDelegates::validateDrop(const DropInfo& info) {
  return std::any_of(delegates_.begin(), delegates_.end(),
                     [&](const auto& delegate) { return delegate->validateDrop(info); });
}

void DropDelegates::dropEntered(const DropInfo& info) {
  for (const auto& delegate : delegates_) delegate->dropEntered(info);
}

std::optional<DropProposal> DropDelegates::dropUpdated(const DropInfo& info) {
  std::optional<DropProposal> first;
  for (const auto& delegate : delegates_) {
    // Members are asked even after a proposal is found, so all can follow the pointer. Answers of
    // nothing, move and copy give move.
    auto proposal = delegate->dropUpdated(info);
    if (!first) first = proposal;
  }
  return first;
}

void DropDelegates::dropExited(const DropInfo& info) {
  for (const auto& delegate : delegates_) delegate->dropExited(info);
}

bool DropDelegates::performDrop(const DropInfo& info) {
  bool taken = false;
  // The call stands left of || so that it runs for each member; the other way round, the first
  // true would skip the rest.
  for (const auto& delegate : delegates_) taken = delegate->performDrop(info) || taken;
  return taken;
}

}  // namespace pelora
