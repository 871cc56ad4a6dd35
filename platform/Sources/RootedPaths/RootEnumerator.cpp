/*
 * Walks the tree below the symlink-resolved root and names what it finds relative to the root as
 * given. The iterator and the enumerator's error callback share one queue: advancing the
 * enumerator may put failures into it, the entry found goes in behind them, and `next` hands out
 * elements from the front. Order is kept because the enumerator advances only when the queue is
 * empty.
 */
#include "RootedPaths/RootEnumerator.h"

#include <algorithm>

namespace pelora {
namespace {

std::string joined(const std::vector<std::string>& components, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < components.size(); ++i) {
    if (i > from) out += '/';
    out += components[i];
  }
  return out;
}

}  // namespace

URLResourceValues RootEnumerator::Item::resourceValues(const std::vector<URLResourceKey>& requested) const {
  // Checked first, so a request that also names `path` is refused too.
  if (std::find(requested.begin(), requested.end(), URLResourceKey::parentDirectoryURL) != requested.end())
    throw UnsupportedResourceKey(URLResourceKey::parentDirectoryURL);
  // The prefetched path lies below the resolved root, which can differ from the root as given, so
  // this case reads through the logical URL.
  if (std::find(requested.begin(), requested.end(), URLResourceKey::path) != requested.end())
    return pelora::resourceValues(url(), requested);
  return enumerated.resourceValues(requested);
}

RootEnumerator::Iterator RootEnumerator::makeIterator() const {
  Iterator iterator;
  iterator.root_ = root;
  iterator.pending_ = std::make_shared<std::deque<Element>>();
  URL resolvedRoot = root.url().resolvingSymlinksInPath();
  std::size_t rootDepth = resolvedRoot.pathComponents().size();
  // The callback holds the queue and the root by value, not the iterator, so it stays valid when
  // the iterator is moved to the caller.
  auto pending = iterator.pending_;
  RootURL givenRoot = root;
  iterator.enumerator_ = DirectoryEnumerator::make(
      resolvedRoot, keys, options, [pending, rootDepth, givenRoot](const URL& failing, const FileError& error) {
        auto components = failing.resolvingSymlinksInPath().pathComponents();
        std::string relative;
        // With 3 root components and 5 in the failing URL, the last two are joined, as in "a/b/".
        // A failure of the root itself leaves the text empty.
        if (components.size() > rootDepth) relative = joined(components, rootDepth) + "/";
        auto relativeURL = RelativeURL::fromPath(relative).value_or(RelativeURL());
        pending->push_back(Failure{givenRoot, std::move(relativeURL), error});
        return true;
      });
  return iterator;
}

std::optional<RootEnumerator::Element> RootEnumerator::Iterator::next() {
  auto takeFirst = [this]() -> std::optional<Element> {
    if (pending_->empty()) return std::nullopt;
    Element element = std::move(pending_->front());
    pending_->pop_front();
    return element;
  };
  if (!pending_->empty()) return takeFirst();
  if (!enumerator_) return std::nullopt;
  std::optional<EnumeratedURL> entry = enumerator_->nextObject();
  // The final advance may still have queued failures; they are handed out before the walk reports
  // its end.
  if (!entry) return takeFirst();
  auto components = entry->url.pathComponents();
  // The level counts folders below the root: at level 2 the last two components, say "a" and
  // "b.txt", form "a/b.txt". The `min` keeps the subtraction below from wrapping around.
  std::size_t level = std::min(enumerator_->level(), components.size());
  std::string relative = joined(components, components.size() - level);
  if (entry->url.hasDirectoryPath()) relative += '/';
  // Relative by construction, so this cannot be refused.
  auto relativeURL = RelativeURL::fromPath(relative).value_or(RelativeURL());
  pending_->push_back(Item{root_, std::move(relativeURL), std::move(*entry)});
  return takeFirst();
}

void RootEnumerator::Iterator::skipDescendants() {
  if (enumerator_) enumerator_->skipDescendants();
}

std::vector<RootEnumerator::Element> RootEnumerator::collect() const {
  std::vector<Element> elements;
  Iterator iterator = makeIterator();
  while (auto element = iterator.next()) elements.push_back(std::move(*element));
  return elements;
}

}  // namespace pelora
