/*
 * Keeps the picks in a survey's grid and, from them, the narrowed survey and its totals. Each
 * operation first edits the survey, the picked URLs or the anchor, then ends in `derive()`, which
 * recomputes every dependent value from scratch, so none can lag behind. A new operation has to
 * end the same way, after its last edit.
 */
#include "TransferFeature/SurveySelection.h"

#include <algorithm>
#include <set>

namespace pelora {

namespace {

std::optional<std::size_t> positionOf(const std::vector<SourceFile>& files, const URL& url) {
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i].url() == url) return i;
  return std::nullopt;
}

}  // namespace

void SurveySelection::setSurvey(std::optional<SourceSurvey> value) {
  survey = std::move(value);
  if (survey) {
    std::unordered_set<URL> included;
    included.reserve(survey->included.size());
    for (const auto& file : survey->included) included.insert(file.url());
    // Picks are pruned against the new result before `derive()` runs, so the narrowing and the
    // counts see only URLs that are still included.
    std::erase_if(urls, [&](const URL& url) { return !included.contains(url); });
    if (anchor && !included.contains(*anchor)) anchor.reset();
  }
  derive();
}

void SurveySelection::click(const URL& url) {
  urls.insert(url);
  anchor = url;
  derive();
}

void SurveySelection::commandClick(const URL& url) {
  // `erase` returns the number removed: 0 means the URL was not picked, so it is inserted.
  if (!urls.erase(url)) urls.insert(url);
  anchor = url;
  derive();
}

void SurveySelection::shiftClick(const URL& url) {
  static const std::vector<SourceFile> none;
  const auto& files = survey ? survey->included : none;
  const auto from = anchor ? positionOf(files, *anchor) : std::nullopt;
  const auto to = from ? positionOf(files, url) : std::nullopt;
  if (!from || !to) {
    click(url);
    return;
  }
  // The range runs the same in either direction: an anchor at 5 and a click at 2 add the files at
  // 2, 3, 4 and 5.
  for (std::size_t i = std::min(*from, *to); i <= std::max(*from, *to); ++i) urls.insert(files[i].url());
  derive();
}

void SurveySelection::clear() {
  urls.clear();
  anchor.reset();
  derive();
}

void SurveySelection::derive() {
  if (!survey) {
    current.reset();
  } else if (urls.empty()) {
    current = survey;
  } else {
    current = survey->selecting(std::set<URL>(urls.begin(), urls.end()));
  }
  currentByteCount = current ? current->includedByteCount() : 0;
  // Zeroed before the early return, so losing the survey also clears the counts of the last one.
  fullCoverageCount = partialCoverageCount = noCoverageCount = 0;
  if (!survey) return;
  for (const auto& [url, delivery] : survey->priorDeliveries) {
    if (!urls.empty() && !urls.contains(url)) continue;
    const auto& coverage = delivery.coverage.value;
    ++(std::holds_alternative<PriorDeliveryCoverage::Full>(coverage)      ? fullCoverageCount
       : std::holds_alternative<PriorDeliveryCoverage::Partial>(coverage) ? partialCoverageCount
                                                                          : noCoverageCount);
  }
}

}  // namespace pelora
