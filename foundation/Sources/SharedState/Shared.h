// Shared values: references to state that several features read and write.
//
//   Shared<bool> isEnabled(SharedKey::inMemory("exampleFlag"), false);
//   Shared<NumberRowMode> mode(SharedKey::preference("numberRowMode"), NumberRowMode::rating);
//   Shared<PasteConfig> paste(SharedKey::file(supportFolder / "pasteConfig.json"), PasteConfig::defaultValue());
//   Shared<Control<Grain>> control(Control<Grain>{});     // a box of its own
//
//   paste.withLock([](PasteConfig& config) { config.scope.insert(...); });   // one atomic mutation
//   Shared<double> amount = control.field(&Control<Grain>::value, &Grain::amount);  // writable view
//   SharedReader<bool> isOn = control.field(&Control<Grain>::isEnabled).reader();
//   SharedReader<bool> isNeutral = control.map([](const Control<Grain>& c) { return c.value.amount == 0; });
//
// Every holder of one key (or of copies of one Shared) sees every write.
// Shared values compare by their current values. A keyed value takes the
// stored value when there is one, else the default given by its first
// holder: a user preference from the preferences file, a file-backed value
// from its JSON file (a missing or undecodable file yields the default). Writes
// go back to storage: file-backed values atomically, at most once a second
// with the newest value, and on flush.
//
// A computed reader (`map`) derives a value from a shared value or reader by
// a function. It is recomputed on the writer's thread after each write of its
// source and tells its observers (and stores) only when its result changed,
// so a feature that reads a narrow fact of a wide value re-renders only when
// that fact changes. Features take `SharedReader<T>` whatever its source.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Coding/Coding.h"
#include "Concurrency/AsyncStream.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dumping/Dump.h"
#include "IssueReporting/IssueReporting.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"

namespace pelora {

// Where a shared value lives.
class SharedKey {
 public:
  enum class Kind { inMemory, preference, file };

  // Held in memory by name for the life of the reference cache.
  static SharedKey inMemory(std::string name) { return SharedKey(Kind::inMemory, std::move(name)); }
  // A user preference; the name may contain "/".
  static SharedKey preference(std::string name) { return SharedKey(Kind::preference, std::move(name)); }
  // A JSON file.
  static SharedKey file(std::filesystem::path path) { return SharedKey(Kind::file, path.string()); }

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  std::string cacheKey() const;
  std::string description() const;

 private:
  SharedKey(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
};

namespace detail {

// A test snapshot of a box's value: a copy, compared with the live value
// when a test store checks a step.
class SharedSnapshot {
 public:
  virtual ~SharedSnapshot();
  virtual void* value() = 0;
  // The differences to the live value (empty when equal).
  virtual DiffLines differences(void* live) = 0;
  // Takes the live value.
  virtual void align(void* live) = 0;
};

// What a snapshot needs of its value's type, one constant table per type: a
// snapshot is one class, compiled once in Shared.cpp, holding the copy on the
// heap. Only the comparison is compiled for each type.
struct SharedSnapshotType {
  void (*destroy)(void* copy) noexcept;
  void (*assign)(void* copy, const void* live);
  DiffLines (*differences)(const void* copy, const void* live);
};
template <class R>
void destroySharedSnapshotCopy(void* copy) noexcept {
  delete static_cast<R*>(copy);
}
template <class R>
void assignSharedSnapshotCopy(void* copy, const void* live) {
  *static_cast<R*>(copy) = *static_cast<const R*>(live);
}
template <class R>
DiffLines sharedSnapshotDifferences(const void* snapshot, const void* live) {
  const R& copy = *static_cast<const R*>(snapshot);
  const R& value = *static_cast<const R*>(live);
  DiffLines lines;
  if (!(copy == value)) {
    lines = diffValues(copy, value);
    if (lines.empty()) lines.push_back("(value): " + dumpValue(copy) + " \u2192 " + dumpValue(value));
  }
  return lines;
}
template <class R>
inline constexpr SharedSnapshotType sharedSnapshotType{&destroySharedSnapshotCopy<R>, &assignSharedSnapshotCopy<R>,
                                                       &sharedSnapshotDifferences<R>};
// The snapshot of `copy` (made by `new`, destroyed by `type.destroy`, also
// when making the snapshot fails).
std::unique_ptr<SharedSnapshot> makeErasedSharedSnapshot(const SharedSnapshotType& type, void* copy);

using SharedSnapshotFactory = std::unique_ptr<SharedSnapshot> (*)(void* live);
template <class R>
std::unique_ptr<SharedSnapshot> makeSharedSnapshot(void* live) {
  return makeErasedSharedSnapshot(sharedSnapshotType<R>, new R(*static_cast<const R*>(live)));
}

// The storage of one shared value (the root of its derived values).
//
// How a test snapshot copies, compares and prints the value is handed to
// the box by the typed code that writes it or derives views from it
// (`allowSnapshots`), not compiled with the box: a box is made wherever a
// state holding a shared value is declared, and compiling the snapshot code
// of every value type there cost every unit that includes a feature's header
// a sixth of its time.
class SharedBox : public std::enable_shared_from_this<SharedBox> {
 public:
  // Out of line, as is what every box of any type does: each unit that makes
  // a box of its own type otherwise compiles them again.
  SharedBox(std::weak_ptr<SharedReferences> references, std::string description);
  virtual ~SharedBox();

  std::recursive_mutex mutex;

  virtual void* value() = 0;
  // The test snapshot (the value as last asserted); made from the live value
  // when `create` and absent (and never for a box that allows none).
  void* snapshot(bool create);
  bool hasSnapshot() const { return snapshot_ != nullptr; }
  // Compares snapshot and live value, then drops the snapshot. Answers the
  // differences (empty when equal). Lock held by the caller.
  DiffLines settleSnapshot();
  // Drops the snapshot, or makes it the live value (lock held by the caller).
  void dropSnapshot();
  void alignSnapshot();
  // How to snapshot the value, from code that knows its type; ignored by a
  // box that allows no snapshots.
  void allowSnapshots(SharedSnapshotFactory make);
  // Whether a test assertion wrote the snapshot since the last check.
  bool asserted = false;
  virtual const std::type_info& type() const = 0;
  const std::string& description() const { return description_; }

  // Before a live mutation (lock held): keeps the pre-write value for tests.
  void willMutate();
  // After a live mutation (lock released): storage, observers, stores.
  void didMutate();
  // After an assertion-mode write.
  void didAssert();

  // Observers of this box: called on the writing thread after each write.
  SharedSubscription subscribe(std::function<void()> onChange);

  // The preferences a preference-backed value reads and writes.
  void setPreferences(std::shared_ptr<UserPreferences> preferences) { preferences_ = std::move(preferences); }

 protected:
  // Encodes the value for storage (lock held); empty when not stored.
  virtual std::optional<std::pair<SharedKey, std::string>> storedForm() { return std::nullopt; }
  // Set by boxes whose value a test asserts (not by computed readers).
  bool snapshotsAllowed_ = false;

 private:
  std::unique_ptr<SharedSnapshot> snapshot_;
  std::atomic<SharedSnapshotFactory> snapshotFactory_{nullptr};
  std::weak_ptr<SharedReferences> references_;
  std::string description_;
  std::shared_ptr<UserPreferences> preferences_;
  // Stored forms are numbered under the value's lock, in the order of the
  // writes, and handed to storage in that order: a writer whose form was
  // overtaken by a newer one hands nothing over, so storage never ends one
  // value behind memory.
  std::uint64_t storedFormsTaken_ = 0;  // under `mutex`
  std::mutex storageMutex_;
  std::uint64_t storedFormsHandedOver_ = 0;  // under `storageMutex_`
  std::mutex observersMutex_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> observers_;
  std::uint64_t nextObserver_ = 0;
};

// What a box needs of its value's type, one constant table per type. The
// box itself is one class, compiled once in Shared.cpp, holding the value on
// the heap (made by the typed constructor of `Shared`): a unit that makes a
// shared value compiles no box class, control block or vtable for its type.
struct SharedValueType {
  const std::type_info* type;
  void (*destroy)(void* value) noexcept;
  // The value's JSON text for storage; null for a type that is never stored.
  std::string (*encode)(const void* value);
};
template <class R>
void destroySharedValue(void* value) noexcept {
  delete static_cast<R*>(value);
}
template <class R>
std::string encodeSharedValue(const void* value) {
  return encodeJSON(*static_cast<const R*>(value));
}
// A value of its own is never stored, so its type need not be codable.
template <class R>
inline constexpr SharedValueType ownSharedValueType{&typeid(R), &destroySharedValue<R>, nullptr};
template <class R>
constexpr auto sharedValueEncoder() -> std::string (*)(const void*) {
  if constexpr (requires(const R& r) { encodeJSON(r); })
    return &encodeSharedValue<R>;
  else
    return nullptr;
}
template <class R>
inline constexpr SharedValueType storedSharedValueType{&typeid(R), &destroySharedValue<R>, sharedValueEncoder<R>()};

// The box of a value of its own; takes `value` (made by `new`, destroyed by
// `type.destroy`, also when making the box fails).
std::shared_ptr<SharedBox> makeOwnSharedBox(const SharedValueType& type, void* value);
// The box of `key` in the current reference cache: the one that holds it,
// else a new box of `load(key, defaultValue)` (a value made by `new`).
std::shared_ptr<SharedBox> keyedSharedBox(const SharedKey& key, const SharedValueType& type,
                                          void* (*load)(const SharedKey& key, void* defaultValue),
                                          void* defaultValue);

// The box of a computed reader: the newest result of `evaluate`, which reads
// the source. Nothing writes it but its own recomputation, so it keeps no
// test snapshot: a test store asserts the shared value it is computed from.
template <class T>
class ComputedSharedBox final : public SharedBox {
 public:
  ComputedSharedBox(std::weak_ptr<SharedReferences> references, std::string description, std::function<T()> evaluate)
      : SharedBox(std::move(references), std::move(description)), evaluate_(std::move(evaluate)) {}

  // Reads the source and computes anew; tells observers when the result
  // differs from the one held. Recomputations run one at a time, and each
  // reads the source's newest value, so racing writes of the source end
  // with the result of the last one.
  void recompute() {
    bool changed = false;
    {
      std::lock_guard computing(computeMutex_);
      T now = evaluate_();
      std::lock_guard lock(mutex);
      if (!value_) {
        value_.emplace(std::move(now));
      } else if (!(*value_ == now)) {
        *value_ = std::move(now);
        changed = true;
      }
    }
    if (changed) didMutate();
  }
  // The result for the source's value as a test assertion sees it.
  T evaluate() const { return evaluate_(); }
  // Keeps `f(const T&)`'s argument alive under the lock (for `read` during
  // an assertion); the lock is held by the caller.
  const T& hold(T value) { return assertionValue_.emplace(std::move(value)); }

  void keep(SharedSubscription source) { source_ = std::move(source); }

  void* value() override { return &*value_; }
  const std::type_info& type() const override { return typeid(T); }

 private:
  std::function<T()> evaluate_;
  std::mutex computeMutex_;
  std::optional<T> value_;           // under `mutex`
  std::optional<T> assertionValue_;  // under `mutex`
  SharedSubscription source_;
};

// How a view reaches its value from the root. A direct lens hands out the
// value in place; a view that passes through a computed value (`computed`)
// can only be read as a copy and written back as a whole, so its lens reads
// (`read`) and mutates (`modify`) through its parent instead.
//
// Lenses are untyped: a value is passed as `void*`, and the typed code of a
// view (`Shared<T>`) casts it back. A member lens, the kind every field of
// every view makes, is one class compiled once in Shared.cpp: its typed part
// is one small function per member that steps from the parent into the
// member, with no vtable or destructor of its own.

// A callback handed the value a lens reaches; called before the lens call returns.
struct SharedLensVisit {
  void* context;
  void (*call)(void* context, void* value);
  void operator()(void* value) const { call(context, value); }
};
template <class F>
SharedLensVisit sharedLensVisit(F& f) {
  return SharedLensVisit{&f, [](void* context, void* value) { (*static_cast<F*>(context))(value); }};
}

struct SharedLensBase {
  virtual ~SharedLensBase();
  virtual bool isDirect() const = 0;
  // Direct lenses only: the value in place.
  virtual void* access(void* root) const = 0;
  // Calls `visit` with the value; for a lens that is not direct, a copy
  // that `visit` may move from.
  virtual void read(void* root, SharedLensVisit visit) const = 0;
  // Calls `change` with the value to change and stores the change back.
  virtual void modify(void* root, SharedLensVisit change) const = 0;
};
// Owns `lens` (made by `new`; deleted also when owning it fails).
std::shared_ptr<const SharedLensBase> ownSharedLens(const SharedLensBase* lens);
// The lens of the root: the box's own value. One for every type, never destroyed.
std::shared_ptr<const SharedLensBase> sharedRootLens();

// A data member pointer of any type, held as its bytes (it is trivially copyable).
struct SharedMemberPath {
  alignas(std::max_align_t) unsigned char bytes[2 * sizeof(void*)];
};
template <class P, class T>
SharedMemberPath sharedMemberPath(T P::*member) {
  static_assert(sizeof(member) <= sizeof(SharedMemberPath::bytes));
  SharedMemberPath path{};
  std::memcpy(path.bytes, &member, sizeof(member));
  return path;
}
// Steps from a parent value to its member.
using SharedMemberReach = void* (*)(void* parent, const SharedMemberPath& path);
template <class P, class T>
void* reachSharedMember(void* parent, const SharedMemberPath& path) {
  T P::*member;
  std::memcpy(&member, path.bytes, sizeof(member));
  return &(static_cast<P*>(parent)->*member);
}
// The lens of a member of what `parent` reaches.
std::shared_ptr<const SharedLensBase> makeMemberLens(std::shared_ptr<const SharedLensBase> parent,
                                                     SharedMemberReach reach, const SharedMemberPath& path);

template <class P, class T>
struct FunctionLens final : SharedLensBase {
  FunctionLens(std::shared_ptr<const SharedLensBase> p, std::function<T&(P&)> f)
      : parent(std::move(p)), accessor(std::move(f)) {}
  bool isDirect() const override { return parent->isDirect(); }
  void* access(void* root) const override { return &accessor(*static_cast<P*>(parent->access(root))); }
  void read(void* root, SharedLensVisit visit) const override {
    if (parent->isDirect()) return visit(access(root));
    auto readCopy = [&](void* p) {
      P copy = *static_cast<const P*>(p);
      visit(&accessor(copy));
    };
    parent->read(root, sharedLensVisit(readCopy));
  }
  void modify(void* root, SharedLensVisit change) const override {
    if (parent->isDirect()) return change(access(root));
    auto changeThrough = [&](void* p) { change(&accessor(*static_cast<P*>(p))); };
    parent->modify(root, sharedLensVisit(changeThrough));
  }
  std::shared_ptr<const SharedLensBase> parent;
  std::function<T&(P&)> accessor;
};
// A value derived from the parent by `get`; a change is made to a copy and
// stored back through `set`, inside the parent's mutation.
template <class P, class T>
struct ComputedLens final : SharedLensBase {
  ComputedLens(std::shared_ptr<const SharedLensBase> p, std::function<T(const P&)> get,
               std::function<void(P&, const T&)> set)
      : parent(std::move(p)), get(std::move(get)), set(std::move(set)) {}
  bool isDirect() const override { return false; }
  void* access(void*) const override { std::terminate(); }  // never called: not direct
  void read(void* root, SharedLensVisit visit) const override {
    auto readDerived = [&](void* p) {
      T copy = get(std::as_const(*static_cast<P*>(p)));
      visit(&copy);
    };
    if (parent->isDirect()) return readDerived(parent->access(root));
    parent->read(root, sharedLensVisit(readDerived));
  }
  void modify(void* root, SharedLensVisit change) const override {
    auto changeDerived = [&](void* p) {
      P& value = *static_cast<P*>(p);
      T copy = get(std::as_const(value));
      change(&copy);
      set(value, copy);
    };
    parent->modify(root, sharedLensVisit(changeDerived));
  }
  std::shared_ptr<const SharedLensBase> parent;
  std::function<T(const P&)> get;
  std::function<void(P&, const T&)> set;
};

const std::shared_ptr<SharedReferences>& currentSharedReferences();
// The stored JSON text of a key, if any (preference or file).
std::optional<std::string> storedText(const SharedKey& key);
void reportUndecodableStoredValue(const SharedKey& key, const std::string& reason);
// "Shared<T>": the description of a value of its own.
std::string ownSharedValueDescription(const std::type_info& type);

// What a shared value of any type holds: its box, its lens (null at the
// root) and the copy a reference answered by `read` of a computed view
// refers to. Its copies, moves and destructor are compiled once, in
// Shared.cpp: every state that holds shared values copies and destroys
// them, and inline they cost each unit that does so the reference counting
// of three pointers per value.
struct SharedHandle {
  SharedHandle(std::shared_ptr<SharedBox> box, std::shared_ptr<const SharedLensBase> lens) noexcept;
  SharedHandle(const SharedHandle& other) noexcept;
  SharedHandle(SharedHandle&& other) noexcept;
  SharedHandle& operator=(const SharedHandle& other) noexcept;
  SharedHandle& operator=(SharedHandle&& other) noexcept;
  ~SharedHandle();

  std::shared_ptr<SharedBox> box_;
  std::shared_ptr<const SharedLensBase> lens_;
  mutable std::shared_ptr<const void> heldCopy_;
};

}  // namespace detail

template <class T>
class SharedReader;

template <class T>
class Shared : private detail::SharedHandle {
 public:
  using Value = T;

  // A value of its own, not reachable by key.
  // Made in place: no temporary value to move from and destroy.
  Shared() requires std::default_initializable<T>
      : SharedHandle(detail::makeOwnSharedBox(detail::ownSharedValueType<T>, new T{}), nullptr) {}
  explicit Shared(T value);

  // The value of `key` in the current reference cache; `defaultValue` when
  // nothing holds or stores it yet.
  Shared(const SharedKey& key, T defaultValue);

  // The current value.
  T get() const;
  // Calls `f(const T&)` under the value's lock and answers its result. On a
  // computed view `f` sees a copy, so its result must not refer into it.
  template <class F>
  decltype(auto) read(F&& f) const {
    std::lock_guard lock(box_->mutex);
    if (!isDirect()) {
      using R = std::invoke_result_t<F&&, const T&>;
      if constexpr (std::is_reference_v<R>) {
        // Kept until the next read of this view, so the reference stays valid.
        auto copy = std::make_shared<T>(lensValue(root(false)));
        heldCopy_ = copy;
        return std::forward<F>(f)(std::as_const(*copy));
      } else {
        const T copy = lensValue(root(false));
        return std::forward<F>(f)(copy);
      }
    }
    return std::forward<F>(f)(std::as_const(reach(root(false))));
  }

  // Mutates the value under its lock, as one change that every holder sees,
  // and answers what `f(T&)` answers.
  template <class F>
  decltype(auto) withLock(F&& f) const {
    allowSnapshots();
    if (detail::sharedAssertionMode()) {
      struct Done {
        detail::SharedBox* box;
        ~Done() { box->didAssert(); }
      } done{box_.get()};
      std::lock_guard lock(box_->mutex);
      return change(box_->snapshot(true), std::forward<F>(f));
    }
    struct Done {
      detail::SharedBox* box;
      ~Done() { box->didMutate(); }
    } done{box_.get()};
    std::lock_guard lock(box_->mutex);
    box_->willMutate();
    return change(box_->value(), std::forward<F>(f));
  }
  void set(T value) const;

  // A writable view of a member (or of a member of a member).
  template <class M, class U = T>
    requires std::is_class_v<U>
  Shared<M> field(M U::*member) const {
    allowSnapshots();
    // The member is taken as one of T's (it may be declared in a base), the
    // type `reachSharedMember<T, M>` reads it back as.
    return Shared<M>(box_, detail::makeMemberLens(parentLens(), &detail::reachSharedMember<T, M>,
                                                  detail::sharedMemberPath<T, M>(member)));
  }
  template <class M1, class M, class U = T>
    requires std::is_class_v<U> && std::is_class_v<M1>
  Shared<M> field(M1 U::*outer, M M1::*inner) const {
    return field(outer).field(inner);
  }
  // A writable view through `access(T&) -> M&`.
  template <class M>
  Shared<M> projection(std::function<M&(T&)> access) const {
    allowSnapshots();
    return Shared<M>(box_, detail::ownSharedLens(new detail::FunctionLens<T, M>(parentLens(), std::move(access))));
  }
  // A writable view of a value derived from this one:
  //   Shared<Preference> preference = settings.computed(
  //       [](const Settings& s) { return Preference(s); },
  //       [](Settings& s, const Preference& p) { s = Settings(p); });
  // Reading applies `get` (f(const T&) -> U). A mutation reads `get`, changes
  // that copy and stores it through `set` (f(T&, const U&)), all under this
  // value's lock, as one change that every holder of the root sees once.
  // Observers and change streams of the view tell only when `get` changes.
  template <class Get, class Set>
  auto computed(Get get, Set set) const -> Shared<std::remove_cvref_t<std::invoke_result_t<Get&, const T&>>> {
    allowSnapshots();
    using U = std::remove_cvref_t<std::invoke_result_t<Get&, const T&>>;
    return Shared<U>(box_, detail::ownSharedLens(new detail::ComputedLens<T, U>(
                               parentLens(), std::function<U(const T&)>(std::move(get)),
                               std::function<void(T&, const U&)>(std::move(set)))));
  }

  SharedReader<T> reader() const;
  // A computed reader of `derive(const T&)`: `reader().map(derive)`.
  template <class F>
  auto map(F derive) const;

  // Calls `onChange` on the main queue after writes, when the value differs
  // from the one last seen. Ends when the subscription is destroyed. The
  // value is compared in place; `onChange` gets the one copy the observation
  // keeps as the value last seen.
  SharedSubscription observe(std::function<void(const T&)> onChange) const;

  // The value now, then each later value, on the writer's thread; a value
  // equal to the one passed on just before it is skipped. Only the newest
  // value waits for a slow consumer. Ends when the consumer ends it.
  AsyncStream<T> changes() const
    requires std::equality_comparable<T>;

  // Whether both refer to the same storage and path.
  bool isSameReference(const Shared& other) const { return box_ == other.box_ && lens_ == other.lens_; }
  const std::string& description() const { return box_->description(); }

  friend bool operator==(const Shared& a, const Shared& b) {
    if (a.box_ == b.box_ && a.lens_ == b.lens_) return true;
    return a.get() == b.get();
  }

 private:
  template <class>
  friend class Shared;
  template <class>
  friend class SharedReader;

  Shared(std::shared_ptr<detail::SharedBox> box, std::shared_ptr<const detail::SharedLensBase> lens)
      : SharedHandle(std::move(box), std::move(lens)) {}

  // Every write and every view starts at the root, whose type is the box's:
  // there it tells the box how to snapshot the value.
  void allowSnapshots() const {
    if (!lens_) box_->allowSnapshots(&detail::makeSharedSnapshot<T>);
  }

  // The root (the box's own value) has no lens: reading and writing it need
  // none. A view made from the root gets the root lens as its parent.
  bool isDirect() const { return !lens_ || lens_->isDirect(); }
  T& reach(void* rootValue) const {
    return *static_cast<T*>(lens_ ? lens_->access(rootValue) : rootValue);
  }
  // A copy of the value, read through a lens that is not direct.
  T lensValue(void* rootValue) const {
    std::optional<T> value;
    auto take = [&](void* reached) { value.emplace(std::move(*static_cast<T*>(reached))); };
    lens_->read(rootValue, detail::sharedLensVisit(take));
    return std::move(*value);
  }
  std::shared_ptr<const detail::SharedLensBase> parentLens() const { return lens_ ? lens_ : detail::sharedRootLens(); }

  void* root(bool create) const {
    if (detail::sharedAssertionMode() && box_->hasSnapshot()) return box_->snapshot(create);
    return box_->value();
  }

  // Applies `f(T&)` to the value reached from `rootValue` (lock held).
  template <class F>
  decltype(auto) change(void* rootValue, F&& f) const {
    if (isDirect()) return std::forward<F>(f)(reach(rootValue));
    using R = std::invoke_result_t<F&&, T&>;
    if constexpr (std::is_void_v<R>) {
      auto apply = [&](void* value) { std::forward<F>(f)(*static_cast<T*>(value)); };
      lens_->modify(rootValue, detail::sharedLensVisit(apply));
    } else if constexpr (std::is_reference_v<R>) {
      // The copy `f` changed is gone once stored: no reference can outlive it.
      reportIssue("A change of a computed shared value answered a reference into the changed copy.");
      std::terminate();
    } else {
      std::optional<std::remove_cvref_t<R>> result;
      auto apply = [&](void* value) { result.emplace(std::forward<F>(f)(*static_cast<T*>(value))); };
      lens_->modify(rootValue, detail::sharedLensVisit(apply));
      return R(std::move(*result));
    }
  }

  // The value a new box of `key` starts with, made by `new`.
  static void* loadStoredValue(const SharedKey& key, void* defaultValue) {
    return new T(loadStored(key, std::move(*static_cast<T*>(defaultValue))));
  }
  static T loadStored(const SharedKey& key, T defaultValue) {
    if constexpr (requires(const std::string& text) { decodeJSON<T>(text); }) {
      if (key.kind() == SharedKey::Kind::inMemory) return defaultValue;
      auto text = detail::storedText(key);
      if (!text) return defaultValue;
      try {
        return decodeJSON<T>(*text);
      } catch (const std::exception& error) {
        detail::reportUndecodableStoredValue(key, error.what());
        return defaultValue;
      }
    } else {
      static_assert(sizeof(T) > 0, "stored shared values must be codable");
      return defaultValue;
    }
  }

};

// A shared value that can only be read: a shared value, a view of one, a
// constant or a computed reader.
template <class T>
class SharedReader {
 public:
  SharedReader(const Shared<T>& shared) : shared_(shared) {}  // NOLINT: implicit by design
  // A reader of a constant (a value of its own that nothing writes).
  static SharedReader constant(T value) { return SharedReader(Shared<T>(std::move(value))); }

  T get() const {
    if (computed_ && detail::sharedAssertionMode()) return computed_->evaluate();
    return shared_.get();
  }
  template <class F>
  decltype(auto) read(F&& f) const {
    if (computed_ && detail::sharedAssertionMode()) {
      std::lock_guard lock(computed_->mutex);
      return std::forward<F>(f)(computed_->hold(computed_->evaluate()));
    }
    return shared_.read(std::forward<F>(f));
  }
  template <class M, class U = T>
    requires std::is_class_v<U>
  SharedReader<M> field(M U::*member) const {
    if constexpr (std::equality_comparable<M>) {
      if (computed_) return map([member](const T& value) { return value.*member; });
    }
    return SharedReader<M>(shared_.field(member));
  }

  // A reader of `derive(const T&)`, recomputed after each write of this
  // reader's source and observed as a value of its own: its observers (and
  // stores) hear of a write only when the result changed.
  template <class F>
  auto map(F derive) const {
    using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
    static_assert(std::equality_comparable<R>, "a computed reader tells only of changes, so compares its results");
    const auto& references = detail::currentSharedReferences();
    SharedReader source = *this;
    auto box = std::make_shared<detail::ComputedSharedBox<R>>(
        references, "computed from " + shared_.description(),
        [source, derive = std::move(derive)]() -> R { return source.read(derive); });
    // Subscribed before the first result, so no write falls between the two.
    box->keep(shared_.box_->subscribe([weak = std::weak_ptr<detail::ComputedSharedBox<R>>(box)] {
      if (auto box = weak.lock()) box->recompute();
    }));
    box->recompute();
    return SharedReader<R>(Shared<R>(box, nullptr), box);
  }

  SharedSubscription observe(std::function<void(const T&)> onChange) const { return shared_.observe(std::move(onChange)); }
  AsyncStream<T> changes() const
    requires std::equality_comparable<T>
  {
    return shared_.changes();
  }

  friend bool operator==(const SharedReader& a, const SharedReader& b) {
    if (a.shared_.isSameReference(b.shared_)) return true;
    return a.get() == b.get();
  }

 private:
  template <class>
  friend class SharedReader;

  SharedReader(Shared<T> shared, std::shared_ptr<detail::ComputedSharedBox<T>> computed)
      : shared_(std::move(shared)), computed_(std::move(computed)) {}

  Shared<T> shared_;
  // Set for a computed reader.
  std::shared_ptr<detail::ComputedSharedBox<T>> computed_;
};

// Defined here, not in the class, so not inline: a type declared with
// PELORA_SHARED_EXTERN (below) compiles its constructor once.
template <class T>
Shared<T>::Shared(T value)
    : SharedHandle(detail::makeOwnSharedBox(detail::ownSharedValueType<T>, new T(std::move(value))), nullptr) {}

template <class T>
Shared<T>::Shared(const SharedKey& key, T defaultValue)
    : SharedHandle(detail::keyedSharedBox(key, detail::storedSharedValueType<T>, &loadStoredValue, &defaultValue),
                   nullptr) {}

template <class T>
T Shared<T>::get() const {
  std::lock_guard lock(box_->mutex);
  if (!isDirect()) return lensValue(root(false));
  return reach(root(false));
}

template <class T>
void Shared<T>::set(T value) const {
  withLock([&](T& current) { current = std::move(value); });
}

template <class T>
SharedReader<T> Shared<T>::reader() const {
  return SharedReader<T>(*this);
}

template <class T>
template <class F>
auto Shared<T>::map(F derive) const {
  return reader().map(std::move(derive));
}

namespace detail {
// Posts `job` to the main queue current here.
std::function<void(std::function<void()>)> mainQueuePoster();
}  // namespace detail

template <class T>
SharedSubscription Shared<T>::observe(std::function<void(const T&)> onChange) const {
  struct Observation {
    std::mutex mutex;
    // Replaced, never changed, so `onChange` can read it without the lock.
    std::shared_ptr<const T> last;
    bool scheduled = false;
    bool ended = false;
  };
  // Subscribed before the first read, so a write between the two is told.
  auto observation = std::make_shared<Observation>();
  auto post = detail::mainQueuePoster();
  Shared self = *this;
  auto subscription = box_->subscribe([observation, post, self, onChange] {
    {
      std::lock_guard lock(observation->mutex);
      if (observation->scheduled || observation->ended) return;
      observation->scheduled = true;
    }
    post([observation, self, onChange] {
      // Cleared before the read: a write that lands after it schedules a
      // turn of its own, one that landed before it is in what is read.
      {
        std::lock_guard lock(observation->mutex);
        observation->scheduled = false;
        if (observation->ended) return;
      }
      // Compared in place; copied only when changed, and outside the
      // observation's lock, which a write during the copy takes.
      std::shared_ptr<const T> changed;
      self.read([&](const T& now) {
        {
          std::lock_guard lock(observation->mutex);
          if (observation->ended || (observation->last && *observation->last == now)) return;
        }
        changed = std::make_shared<const T>(now);
      });
      if (!changed) return;
      {
        std::lock_guard lock(observation->mutex);
        if (observation->ended) return;
        observation->last = changed;
      }
      onChange(*changed);
    });
  });
  {
    auto now = read([](const T& value) { return std::make_shared<const T>(value); });
    std::lock_guard lock(observation->mutex);
    if (!observation->last) observation->last = std::move(now);
  }
  return SharedSubscription([observation, subscription = std::make_shared<SharedSubscription>(std::move(subscription))] {
    std::lock_guard lock(observation->mutex);
    observation->ended = true;
    subscription->reset();
  });
}

template <class T>
AsyncStream<T> Shared<T>::changes() const
  requires std::equality_comparable<T>
{
  // Subscribed before the first read, so no write falls between the two.
  // Each write reads the value anew under `mutex`, so the stream follows the
  // order of the writes even when writers race.
  struct Feed {
    std::mutex mutex;
    std::optional<T> last;
    SharedSubscription subscription;
  };
  auto [stream, continuation] = AsyncStream<T>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  auto feed = std::make_shared<Feed>();
  Shared self = *this;
  auto pass = [feed, self, continuation = continuation] {
    std::lock_guard lock(feed->mutex);
    T now = self.get();
    if (feed->last && *feed->last == now) return;
    feed->last = now;
    continuation.yield(std::move(now));
  };
  auto subscription = box_->subscribe(pass);
  {
    std::lock_guard lock(feed->mutex);
    feed->subscription = std::move(subscription);
  }
  pass();
  // The subscription holds the continuation; ending the stream drops both.
  continuation.onTermination([weak = std::weak_ptr<Feed>(feed)](AsyncStreamTermination) {
    if (auto feed = weak.lock()) {
      SharedSubscription ended;
      {
        std::lock_guard lock(feed->mutex);
        ended = std::move(feed->subscription);
      }
    }
  });
  return std::move(stream);
}

// The machinery of a value type's shared values, compiled once. Each unit
// that makes, observes or streams a `Shared<T>` otherwise compiles for T the
// box, the observation and the change stream, and (from its first write or
// view) the test snapshot, which compares, diffs and dumps the whole value.
// The owner of a value type that many units hold in shared values declares
// in its header, after the type, at namespace scope in `pelora` (or outside
// any namespace):
//
//   PELORA_SHARED_EXTERN(NavConfig)
//
// and in one of its sources, at the same scope:
//
//   PELORA_SHARED_INSTANTIATE(NavConfig)
//
// (in a batched target, a source compiled ALONE: see cmake/PeloraModule.cmake).
// The type need not be codable: the keyed constructor is left to the units
// that call it (most often one function of the owner's, such as
// `sharedPasteConfig()`). `get` and `set` are compiled once too;
// members that take a callable (`read`, `withLock`, `field`, `map`) are
// compiled where they are called.
#define PELORA_SHARED_EXTERN(...)                                                                       \
  extern template std::unique_ptr<pelora::detail::SharedSnapshot> pelora::detail::makeSharedSnapshot<   \
      __VA_ARGS__>(void*);                                                                              \
  extern template pelora::Shared<__VA_ARGS__>::Shared(__VA_ARGS__);                                     \
  extern template __VA_ARGS__ pelora::Shared<__VA_ARGS__>::get() const;                                 \
  extern template void pelora::Shared<__VA_ARGS__>::set(__VA_ARGS__) const;                             \
  extern template pelora::SharedReader<__VA_ARGS__> pelora::Shared<__VA_ARGS__>::reader() const;        \
  extern template pelora::SharedSubscription pelora::Shared<__VA_ARGS__>::observe(                      \
      std::function<void(const __VA_ARGS__&)>) const;                                                   \
  extern template pelora::AsyncStream<__VA_ARGS__> pelora::Shared<__VA_ARGS__>::changes() const;
#define PELORA_SHARED_INSTANTIATE(...)                                                                                  \
  template std::unique_ptr<pelora::detail::SharedSnapshot> pelora::detail::makeSharedSnapshot<__VA_ARGS__>(void*); \
  template pelora::Shared<__VA_ARGS__>::Shared(__VA_ARGS__);                                                      \
  template __VA_ARGS__ pelora::Shared<__VA_ARGS__>::get() const;                                                  \
  template void pelora::Shared<__VA_ARGS__>::set(__VA_ARGS__) const;                                              \
  template pelora::SharedReader<__VA_ARGS__> pelora::Shared<__VA_ARGS__>::reader() const;                         \
  template pelora::SharedSubscription pelora::Shared<__VA_ARGS__>::observe(std::function<void(const __VA_ARGS__&)>) \
      const;                                                                                                        \
  template pelora::AsyncStream<__VA_ARGS__> pelora::Shared<__VA_ARGS__>::changes() const;

// The foundation's own value types, which shared values of settings and
// flags use all over the app.
PELORA_SHARED_EXTERN(bool)
PELORA_SHARED_EXTERN(std::int64_t)
PELORA_SHARED_EXTERN(double)
PELORA_SHARED_EXTERN(std::optional<std::int64_t>)
PELORA_SHARED_EXTERN(std::vector<std::int64_t>)

template <class T>
struct Dumper<Shared<T>> {
  static void dump(std::string& out, const Shared<T>& shared) { dumpInto(out, shared.get()); }
  static void diff(DiffLines& lines, const std::string& path, const Shared<T>& e, const Shared<T>& a) {
    diffInto(lines, path, e.get(), a.get());
  }
};
template <class T>
struct Dumper<SharedReader<T>> {
  static void dump(std::string& out, const SharedReader<T>& shared) { dumpInto(out, shared.get()); }
  static void diff(DiffLines& lines, const std::string& path, const SharedReader<T>& e, const SharedReader<T>& a) {
    diffInto(lines, path, e.get(), a.get());
  }
};

}  // namespace pelora
