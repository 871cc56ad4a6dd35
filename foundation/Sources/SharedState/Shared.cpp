/*
 * Implements the untyped half of shared values: boxes, test snapshots and lenses pass the value as
 * a void pointer, and a constant table per type says how to destroy, copy, compare or encode it.
 * The typed templates of the header reach the value through a chain of lenses under the box's
 * mutex, calling willMutate before a live write and didMutate after it. didMutate hands the
 * encoded value to storage, calls the observers and tells the reference cache. A write in
 * assertion mode goes to the snapshot instead and ends in didAssert.
 */
#include "SharedState/Shared.h"

#include <fstream>
#include <new>
#include <sstream>

#include "Logging/Logger.h"
#include "SharedState/DamagedFiles.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

// The prefix keeps equal names of different kinds apart in the cache: "a" gives "preference:a" as
// a preference and "file:a" as a file, so the two never share a box.
std::string SharedKey::cacheKey() const {
  switch (kind_) {
    case Kind::inMemory: return "inMemory:" + name_;
    case Kind::preference: return "preference:" + name_;
    case Kind::file: return "file:" + name_;
  }
  return name_;
}

std::string SharedKey::description() const {
  switch (kind_) {
    case Kind::inMemory: return "inMemory(\"" + name_ + "\")";
    case Kind::preference: return "preference(\"" + name_ + "\")";
    case Kind::file: return "file(\"" + name_ + "\")";
  }
  return name_;
}

namespace detail {

SharedSnapshot::~SharedSnapshot() = default;

namespace {

// Owns `copy_` but only refers to `type_`, so the table must outlive the snapshot; the
// `sharedSnapshotType` constants have static storage and do.
class ErasedSharedSnapshot final : public SharedSnapshot {
 public:
  ErasedSharedSnapshot(const SharedSnapshotType& type, void* copy) : type_(type), copy_(copy) {}
  ~ErasedSharedSnapshot() override { type_.destroy(copy_); }
  void* value() override { return copy_; }
  DiffLines differences(void* live) override { return type_.differences(copy_, live); }
  void align(void* live) override { type_.assign(copy_, live); }

 private:
  const SharedSnapshotType& type_;
  void* copy_;
};

}  // namespace

std::unique_ptr<SharedSnapshot> makeErasedSharedSnapshot(const SharedSnapshotType& type, void* copy) {
  try {
    return std::make_unique<ErasedSharedSnapshot>(type, copy);
  } catch (...) {
    // No snapshot object exists when its allocation fails, so no destructor will free the copy; it
    // is destroyed here, exactly once.
    type.destroy(copy);
    throw;
  }
}

SharedLensBase::~SharedLensBase() = default;

// The shared_ptr constructor deletes `lens` itself when it cannot allocate its control block, so
// no try block is needed here.
std::shared_ptr<const SharedLensBase> ownSharedLens(const SharedLensBase* lens) {
  return std::shared_ptr<const SharedLensBase>(lens);
}

namespace {

// Ends the recursion of the other lenses: it hands back the pointer it was given, which is the
// live value or the snapshot's copy.
struct RootLens final : SharedLensBase {
  bool isDirect() const override { return true; }
  void* access(void* root) const override { return root; }
  void read(void* root, SharedLensVisit visit) const override { visit(root); }
  void modify(void* root, SharedLensVisit change) const override { change(root); }
};

class MemberLens final : public SharedLensBase {
 public:
  MemberLens(std::shared_ptr<const SharedLensBase> parent, SharedMemberReach reach, const SharedMemberPath& path)
      : parent_(std::move(parent)), reach_(reach), path_(path) {}
  bool isDirect() const override { return parent_->isDirect(); }
  // The chain runs from the root outwards: for `field(a).field(b)` the parent first steps from the
  // root to a, then `reach_` steps from a to b.
  void* access(void* root) const override { return reach_(parent_->access(root), path_); }
  void read(void* root, SharedLensVisit visit) const override {
    if (parent_->isDirect()) return visit(access(root));
    // The parent hands over a temporary copy here, so the member's address is valid only until
    // `visit` returns.
    auto readMember = [&](void* parent) { visit(reach_(parent, path_)); };
    parent_->read(root, sharedLensVisit(readMember));
  }
  void modify(void* root, SharedLensVisit change) const override {
    if (parent_->isDirect()) return change(access(root));
    // The change lands in the parent's own working copy; the parent stores that copy back as a
    // whole after this callback returns, so nothing is stored here.
    auto changeMember = [&](void* parent) { change(reach_(parent, path_)); };
    parent_->modify(root, sharedLensVisit(changeMember));
  }

 private:
  std::shared_ptr<const SharedLensBase> parent_;
  SharedMemberReach reach_;
  SharedMemberPath path_;
};

}  // namespace

std::shared_ptr<const SharedLensBase> sharedRootLens() {
  // Never destroyed: a shared value held by a static may outlive any other static.
  static const RootLens* const lens = new RootLens();
  // Aliasing an empty owner gives a pointer without a control block: copies of it count no
  // references and nothing ever deletes the lens.
  return std::shared_ptr<const SharedLensBase>(std::shared_ptr<const void>(), lens);
}

std::shared_ptr<const SharedLensBase> makeMemberLens(std::shared_ptr<const SharedLensBase> parent,
                                                     SharedMemberReach reach, const SharedMemberPath& path) {
  return std::make_shared<const MemberLens>(std::move(parent), reach, path);
}

SharedHandle::SharedHandle(std::shared_ptr<SharedBox> box, std::shared_ptr<const SharedLensBase> lens) noexcept
    : box_(std::move(box)), lens_(std::move(lens)) {}
SharedHandle::SharedHandle(const SharedHandle& other) noexcept = default;
SharedHandle::SharedHandle(SharedHandle&& other) noexcept = default;
SharedHandle& SharedHandle::operator=(const SharedHandle& other) noexcept = default;
SharedHandle& SharedHandle::operator=(SharedHandle&& other) noexcept = default;
SharedHandle::~SharedHandle() = default;

// The references are held weakly, so a box may outlive them; the methods below lock them at each
// use and skip that step when they are gone.
SharedBox::SharedBox(std::weak_ptr<SharedReferences> references, std::string description)
    : references_(std::move(references)), description_(std::move(description)) {}

SharedBox::~SharedBox() = default;

std::string ownSharedValueDescription(const std::type_info& type) { return "Shared<" + shortTypeName(type) + ">"; }

namespace {

// The box of a shared value (of its own or keyed): the value on the heap and
// what its type table says of it. `storage` is set for keyed values only.
class ValueSharedBox final : public SharedBox {
 public:
  ValueSharedBox(std::weak_ptr<SharedReferences> references, std::string description, const SharedValueType& type,
                 void* value, std::optional<SharedKey> storage)
      : SharedBox(std::move(references), std::move(description)),
        type_(type),
        value_(value),
        storage_(std::move(storage)) {
    snapshotsAllowed_ = true;
  }
  ~ValueSharedBox() override { type_.destroy(value_); }

  void* value() override { return value_; }
  const std::type_info& type() const override { return *type_.type; }

 protected:
  // Runs under the value's mutex. A failed encoding is reported and answers nothing, so that write
  // stays in memory and reaches observers but not storage.
  std::optional<std::pair<SharedKey, std::string>> storedForm() override {
    if (type_.encode && storage_ && storage_->kind() != SharedKey::Kind::inMemory) {
      try {
        return std::make_pair(*storage_, type_.encode(value_));
      } catch (const std::exception& error) {
        reportIssue("A shared value could not be encoded for storage (" + storage_->description() +
                    "): " + error.what());
      }
    }
    return std::nullopt;
  }

 private:
  const SharedValueType& type_;
  void* value_;
  std::optional<SharedKey> storage_;
};

}  // namespace

std::shared_ptr<SharedBox> makeOwnSharedBox(const SharedValueType& type, void* value) {
  try {
    return std::make_shared<ValueSharedBox>(currentSharedReferences(), ownSharedValueDescription(*type.type), type,
                                            value, std::nullopt);
  } catch (...) {
    // A throw while describing or allocating comes before the box owns `value`, so it is still
    // ours to destroy.
    type.destroy(value);
    throw;
  }
}

// `defaultValue` stays the caller's: `Shared` passes the address of its own parameter, and `load`
// moves from it into a new heap value.
std::shared_ptr<SharedBox> keyedSharedBox(const SharedKey& key, const SharedValueType& type,
                                          void* (*load)(const SharedKey& key, void* defaultValue),
                                          void* defaultValue) {
  const auto& references = currentSharedReferences();
  return references->box(key.cacheKey(), *type.type, [&]() -> std::shared_ptr<SharedBox> {
    // Built before the value is loaded, so a throw here leaves no heap value to release.
    std::string description = key.description();
    void* initial = load(key, defaultValue);
    std::shared_ptr<SharedBox> box;
    try {
      box = std::make_shared<ValueSharedBox>(references, std::move(description), type, initial, key);
    } catch (...) {
      type.destroy(initial);
      throw;
    }
    // Kept outside the try block: the box owns `initial` by now, and a throw caught above would
    // destroy it a second time.
    if (key.kind() == SharedKey::Kind::preference) box->setPreferences(dependency<UserPreferencesKey>());
    return box;
  });
}

// Answers null when there is no snapshot and `create` is false, or when no typed code has supplied
// a factory yet.
void* SharedBox::snapshot(bool create) {
  if (!snapshot_ && create)
    if (auto make = snapshotFactory_.load()) snapshot_ = make(value());
  return snapshot_ ? snapshot_->value() : nullptr;
}

DiffLines SharedBox::settleSnapshot() {
  DiffLines lines;
  if (snapshot_) lines = snapshot_->differences(value());
  // Dropped only after the comparison; the next tracked write then takes a fresh copy as its
  // baseline.
  snapshot_.reset();
  return lines;
}

void SharedBox::dropSnapshot() { snapshot_.reset(); }

void SharedBox::alignSnapshot() {
  if (snapshot_) snapshot_->align(value());
}

// The factory is atomic because `Shared` calls this before taking the value's mutex, possibly from
// several threads at once.
void SharedBox::allowSnapshots(SharedSnapshotFactory make) {
  if (snapshotsAllowed_) snapshotFactory_.store(make);
}

// Only the first write since the last check takes a copy. For a value of 1 written as 2 and then
// 3, the snapshot keeps 1 and the check shows one change, from 1 to 3.
void SharedBox::willMutate() {
  auto references = references_.lock();
  if (references && references->tracksChanges() && !hasSnapshot()) {
    snapshot(true);
    references->trackChanged(shared_from_this());
  }
}

void SharedBox::didMutate() {
  std::optional<std::pair<SharedKey, std::string>> stored;
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex);
    stored = storedForm();
    // Numbered under the same lock as the encoding, so a higher number always means a newer value.
    if (stored) number = ++storedFormsTaken_;
  }
  // Without references a file write is not scheduled, while preferences and observers are still
  // served.
  auto references = references_.lock();
  if (stored) {
    std::lock_guard storage(storageMutex_);
    // If writer A takes form 1 and B form 2, and B gets here first, the mark becomes 2; A then
    // finds 1 > 2 false and drops its older text.
    if (number > storedFormsHandedOver_) {
      storedFormsHandedOver_ = number;
      const auto& [key, text] = *stored;
      // An optional preference set to nothing is removed rather than stored
      // as null, so the file holds only values someone chose.
      if (key.kind() == SharedKey::Kind::preference && preferences_ && text == "null")
        preferences_->remove(key.name());
      else if (key.kind() == SharedKey::Kind::preference && preferences_)
        preferences_->setText(key.name(), text);
      else if (key.kind() == SharedKey::Kind::file && references)
        references->scheduleFileWrite(key.name(), text);
    }
  }
  std::vector<std::shared_ptr<std::function<void()>>> callbacks;
  {
    std::lock_guard lock(observersMutex_);
    // Copied so that the callbacks run without this lock and may subscribe or unsubscribe
    // themselves. The shared pointers keep a callback alive if it is removed meanwhile, so it may
    // still run once after its removal.
    for (const auto& [id, callback] : observers_) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) (*callback)();
  if (references) references->boxDidChange(shared_from_this());
}

// The live value did not change, so nothing is stored and no observer is called; the box is only
// marked and tracked for the next check.
void SharedBox::didAssert() {
  {
    std::lock_guard lock(mutex);
    asserted = true;
  }
  if (auto references = references_.lock()) references->trackChanged(shared_from_this());
}

SharedSubscription SharedBox::subscribe(std::function<void()> onChange) {
  std::lock_guard lock(observersMutex_);
  auto id = nextObserver_++;
  observers_.emplace_back(id, std::make_shared<std::function<void()>>(std::move(onChange)));
  // Holds the box weakly, so a subscription does not keep it alive, and ending one after the box
  // is gone does nothing. Ids are never reused, so it removes its own entry only.
  return SharedSubscription([weak = weak_from_this(), id] {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->observersMutex_);
      std::erase_if(self->observers_, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

const std::shared_ptr<SharedReferences>& currentSharedReferences() { return dependency<SharedReferencesKey>(); }

static void reportUnreadableStoredValue(const SharedKey& key, const std::string& reason) {
  static const Logger logger("SharedState");
  logger.notice("Using the default of %s, whose stored value cannot be read: %s", key.description().c_str(),
                reason.c_str());
}

std::optional<std::string> storedText(const SharedKey& key) {
  switch (key.kind()) {
    case SharedKey::Kind::inMemory:
      return std::nullopt;
    case SharedKey::Kind::preference:
      return dependency<UserPreferencesKey>()->text(key.name());
    case SharedKey::Kind::file: {
      // A settings file is small JSON. One that is missing gives the
      // default; so does one that is no regular file (a FIFO would hold
      // the open, /dev/zero would never end), is larger than any settings
      // file, or cannot be read, and the log keeps why. One nested deeper
      // than any settings file is set aside, so that the next change
      // cannot write it back.
      try {
        return readOwnJSONFile(key.name(), userDocumentByteLimit);
      } catch (const FileError& error) {
        // A missing file is the normal state before the first write, so it is not logged.
        if (error.code != FileError::Code::fileNoSuchFile) reportUnreadableStoredValue(key, error.what());
      } catch (const std::bad_alloc&) {
        reportUnreadableStoredValue(key, "out of memory");
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void reportUndecodableStoredValue(const SharedKey& key, const std::string& reason) {
  // A bad stored value silently yields the default; the log keeps the reason.
  static const Logger logger("SharedState");
  logger.notice("Using the default of %s, whose stored value does not decode: %s", key.description().c_str(),
                reason.c_str());
}

// The queue is looked up now, on the caller's thread, and kept by the closure. An observer's jobs
// therefore go to the queue current when it was set up, whichever thread writes later.
std::function<void(std::function<void()>)> mainQueuePoster() {
  std::shared_ptr<Scheduler> queue = dependency<MainQueueKey>();
  return [queue](std::function<void()> job) { queue->enqueue(std::move(job)); };
}

}  // namespace detail
}  // namespace pelora

// These match the PELORA_SHARED_EXTERN list in the header. A type declared there but left out here
// would fail to link wherever those members are used.
PELORA_SHARED_INSTANTIATE(bool)
PELORA_SHARED_INSTANTIATE(std::int64_t)
PELORA_SHARED_INSTANTIATE(double)
PELORA_SHARED_INSTANTIATE(std::optional<std::int64_t>)
PELORA_SHARED_INSTANTIATE(std::vector<std::int64_t>)
