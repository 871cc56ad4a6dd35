// Typed drops: a drop target asks a drop for the items of one content type
// and receives, on the main queue, the values that could be decoded from
// them. Items that cannot be read or decoded are left out and reported as
// runtime issues; the user never sees a message.
//
//   bool taken = loadValues<URL>(info, UTType::fileURL(), [](std::vector<URL> urls) { ... });
//
// A type takes part through `DropDecoding<T>`: by default its JSON form; URLs
// by their text. Drop delegates (`TypedDropDelegate`) declare the content
// types they accept; `DropDelegates` combines several; `onTypedDrop` (in
// TypedDrop/DropTarget.h) makes a widget a drop target for one delegate.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Coding/Coding.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dumping/Dump.h"
#include "IssueReporting/IssueReporting.h"
#include "TypedDrop/DropInfo.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// Raised when dropped bytes are no URL.
class InvalidURLData : public std::exception {
 public:
  const char* what() const noexcept override { return "The dropped data is not a URL."; }
};

// How a value is made from the bytes of one dropped item of content type
// `type`. The default reads the bytes as the type's JSON form; specialise
// for other forms. `typeName` names the type in issue reports.
template <class T>
struct DropDecoding {
  static T decode(std::string_view bytes, const UTType&) { return decodeJSON<T>(bytes); }
  static std::string typeName() { return shortTypeName(typeid(T)); }
};

// URLs: the bytes as UTF-8 text without surrounding white space and line
// breaks, read as an absolute or relative URL. Data of the file-URL type must
// name a file: location; a remote or relative one is no file.
template <>
struct DropDecoding<URL> {
  static URL decode(std::string_view bytes, const UTType& type);
  static std::string typeName() { return "URL"; }
};

namespace detail {
void reportDropDecodingFailure(const std::string& typeName, const UTType& type, const std::exception_ptr& error);
void reportDropLoadingFailure(const UTType& type, const std::exception_ptr& error);
// Runs `job` on the main queue current here.
void enqueueOnMainQueue(std::function<void()> job);
}  // namespace detail

// The value of one item, or nothing when the item has no data conforming to
// `type`, gives none, cannot be loaded or its data does not decode (the last
// two reported).
template <class T>
std::optional<T> loadValue(const DropItemProvider& provider, const UTType& type) {
  if (!provider.hasItemConformingTo(type)) return std::nullopt;
  DropData data;
  // A loader that throws (reading a dropped file) fails its item alone: the
  // loading runs on the main queue, where nothing else would catch it.
  try {
    data = provider.loadDataRepresentation(type);
  } catch (...) {
    detail::reportDropLoadingFailure(type, std::current_exception());
    return std::nullopt;
  }
  if (data.bytes) {
    try {
      return DropDecoding<T>::decode(*data.bytes, type);
    } catch (...) {
      detail::reportDropDecodingFailure(DropDecoding<T>::typeName(), type, std::current_exception());
      return std::nullopt;
    }
  }
  if (data.error) detail::reportDropLoadingFailure(type, data.error);
  return std::nullopt;
}

// The values of the items, one after another, in item order; an item that
// gives nothing does not stop the others.
template <class T>
std::vector<T> loadValues(const std::vector<DropItemProvider>& providers, const UTType& type) {
  std::vector<T> values;
  for (const auto& provider : providers)
    if (auto value = loadValue<T>(provider, type)) values.push_back(std::move(*value));
  return values;
}

// Loads the values of the drop's items of `type` and, later on the main
// queue, hands them to `perform` when at least one decoded. Answers at once
// whether the drop has any item of that type.
template <class T>
bool loadValues(const DropInfo& info, const UTType& type, std::function<void(std::vector<T>)> perform) {
  auto providers = info.itemProviders({type});
  if (providers.empty()) return false;
  detail::enqueueOnMainQueue([providers = std::move(providers), type, perform = std::move(perform)] {
    auto values = loadValues<T>(providers, type);
    if (!values.empty()) perform(std::move(values));
  });
  return true;
}

// What a drop target proposes to do with a drag that hovers it.
enum class DropOperation { cancel, forbidden, copy, move };
struct DropProposal {
  DropOperation operation = DropOperation::copy;
  bool operator==(const DropProposal&) const = default;
};

// A drop target's decisions. Every operation runs on the main thread.
class TypedDropDelegate {
 public:
  virtual ~TypedDropDelegate() = default;
  // The content types the target accepts; drags without them never reach it.
  virtual std::vector<UTType> contentTypes() const = 0;
  // Whether the target takes this drag at all.
  virtual bool validateDrop(const DropInfo&) { return true; }
  virtual void dropEntered(const DropInfo&) {}
  // No proposal: copying.
  virtual std::optional<DropProposal> dropUpdated(const DropInfo&) { return std::nullopt; }
  virtual void dropExited(const DropInfo&) {}
  // Whether the drop was taken.
  virtual bool performDrop(const DropInfo&) = 0;
};

// Several delegates as one, asked in order: the content types of all (each
// once); valid when a member validates (asking stops at the first that
// does); every member told of entering and leaving; the first member's
// proposal; every member asked to perform, taken when any took it.
class DropDelegates : public TypedDropDelegate {
 public:
  explicit DropDelegates(std::vector<std::shared_ptr<TypedDropDelegate>> delegates)
      : delegates_(std::move(delegates)) {}

  const std::vector<std::shared_ptr<TypedDropDelegate>>& delegates() const { return delegates_; }

  std::vector<UTType> contentTypes() const override;
  bool validateDrop(const DropInfo& info) override;
  void dropEntered(const DropInfo& info) override;
  std::optional<DropProposal> dropUpdated(const DropInfo& info) override;
  void dropExited(const DropInfo& info) override;
  bool performDrop(const DropInfo& info) override;

 private:
  std::vector<std::shared_ptr<TypedDropDelegate>> delegates_;
};

}  // namespace pelora
