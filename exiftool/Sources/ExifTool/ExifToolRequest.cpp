#include "ExifTool/ExifToolRequest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "Calendar/Calendar.h"
#include "CameraMetadata/MetadataFields.h"
#include "Coding/CodingErrors.h"
#include "Concurrency/TaskLocal.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolError.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& requestLogger() {
  static const Logger instance("ExifTool", "ExifTool");
  return instance;
}

const TaskLocal<std::optional<std::int64_t>>& fallbackOffset() {
  static const TaskLocal<std::optional<std::int64_t>> local;
  return local;
}

template <class T, class Member>
std::optional<T> member(const ExifToolDictionary& values, std::string_view key, Member ExifToolValue::*field) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second.*field;
}

std::optional<std::int64_t> intOf(const ExifToolDictionary& v, std::string_view key) {
  return member<std::int64_t>(v, key, &ExifToolValue::intValue);
}
std::optional<double> doubleOf(const ExifToolDictionary& v, std::string_view key) {
  return member<double>(v, key, &ExifToolValue::doubleValue);
}
std::optional<std::string> stringOf(const ExifToolDictionary& v, std::string_view key) {
  return member<std::string>(v, key, &ExifToolValue::string);
}
std::optional<Data> dataOf(const ExifToolDictionary& v, std::string_view key) {
  return member<Data>(v, key, &ExifToolValue::data);
}

std::optional<Date> captureDate(const ExifToolDictionary& values) {
  auto text = stringOf(values, "DateTimeOriginal");
  if (!text) text = stringOf(values, "DateTimeDigitized");
  if (!text) return std::nullopt;
  DateComponents components;
  int consumed = 0;
  long long fields[6];
  if (std::sscanf(text->c_str(), "%4lld:%2lld:%2lld %2lld:%2lld:%2lld%n", &fields[0], &fields[1], &fields[2],
                  &fields[3], &fields[4], &fields[5], &consumed) != 6 ||
      consumed != static_cast<int>(text->size()))
    return std::nullopt;
  components = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  if (components.month < 1 || components.month > 12 || components.day < 1 || components.day > 31 ||
      components.hour > 23 || components.minute > 59 || components.second > 60)
    return std::nullopt;
  std::optional<TimeZone> zone;
  if (auto offset = stringOf(values, "OffsetTime")) zone = DateTimeTag::parseOffset(*offset);
  if (!zone) {
    if (auto seconds = DateTimeTag::fallbackSecondsFromGMT()) zone = TimeZone::fromSecondsFromGMT(*seconds);
  }
  if (!zone) zone = dependency<TimeZoneKey>();
  auto date = GregorianCalendar::date(components, *zone);
  // The calendar carries an impossible day (31 April) into the next month;
  // such a text names no day.
  if (!date) return std::nullopt;
  auto back = GregorianCalendar::components(*date, *zone);
  if (!back || back->day != components.day) return std::nullopt;
  return date;
}

std::optional<double> focusDistance(const ExifToolDictionary& values) {
  for (auto key : {"FocusDistance2", "FocusDistance", "ApproximateFocusDistance"}) {
    if (auto value = doubleOf(values, key)) return value;
  }
  const auto upper = doubleOf(values, "FocusDistanceUpper");
  const auto lower = doubleOf(values, "FocusDistanceLower");
  if (upper && lower) return (*upper + *lower) * 0.5;
  if (upper) return upper;
  if (lower) return lower;
  if (auto subject = doubleOf(values, "SubjectDistance")) return subject;
  const auto position = doubleOf(values, "FocusPosition2");
  const auto focal35 = doubleOf(values, "FocalLengthIn35mmFormat");
  if (position && focal35) {
    const double distance = (std::pow(2.0, *position / 16.0 - 5.0) + 1.0) * *focal35 / 1000.0;
    if (distance > 0) return distance;
  }
  return std::nullopt;
}

std::string joinedSortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

}  // namespace

namespace detail {
void logSingleRequest(const std::string& path, const std::string& name) {
  requestLogger().info("ExifTool request \"%s\" - %s", path.c_str(), name.c_str());
}
}  // namespace detail

ExifToolDictionary readDictionary(ExifToolBackend& backend, std::vector<std::string> arguments) {
  arguments.emplace_back("-json");
  const auto text = backend.execute(arguments);
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) throw DecodingError(DecodingError::Kind::dataCorrupted, "", "ExifTool printed no JSON");
  if (!json.is_array())
    throw DecodingError(DecodingError::Kind::typeMismatch, "", "ExifTool's JSON output is not a list");
  if (json.size() != 1) throw ExifToolError::jsonOutputExpectedOneDict();
  const auto& object = json.front();
  if (!object.is_object())
    throw DecodingError(DecodingError::Kind::typeMismatch, "[0]", "ExifTool's JSON output holds no object");
  ExifToolDictionary result;
  for (const auto& [key, value] : object.items()) result.insert_or_assign(key, ExifToolValue::fromJSON(value));
  return result;
}

ExifToolDictionary readAll(ExifToolBackend& backend, const std::vector<const ExifToolRequest*>& requests,
                           const std::string& path) {
  std::vector<std::string> names;
  for (const auto* request : requests) names.push_back(request->name);
  requestLogger().info("ExifTool request \"%s\" - %s", path.c_str(), joinedSortedNames(names).c_str());

  // std::map orders the keys element by element, a prefix first.
  std::map<std::vector<std::string>, std::vector<const ExifToolRequest*>> groups;
  for (const auto* request : requests) {
    auto key = request->options;
    std::sort(key.begin(), key.end());
    groups[key].push_back(request);
  }
  const std::string absolutePath = std::filesystem::absolute(path).string();
  ExifToolDictionary result;
  for (const auto& [options, members] : groups) {
    std::vector<std::string> arguments;
    for (const auto& option : options) arguments.push_back("-" + option);
    for (const auto* request : members) {
      for (const auto& tag : request->tags) arguments.push_back("-" + tag);
    }
    arguments.insert(arguments.end(), {"-b", "-s", absolutePath});
    for (auto& [key, value] : readDictionary(backend, std::move(arguments))) result.insert_or_assign(key, value);
  }
  return result;
}

namespace DateTimeTag {

std::optional<TimeZone> parseOffset(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return OffsetTimeOriginalField::parse(text);
}

void withFallbackSecondsFromGMT(std::int64_t seconds, const std::function<void()>& body) {
  fallbackOffset().withValue(seconds, body);
}

std::optional<std::int64_t> fallbackSecondsFromGMT() { return fallbackOffset().get(); }

}  // namespace DateTimeTag

const ExifToolTypedRequest<std::int64_t> ImageWidthTag{
    {"ImageWidthTag", {"ImageWidth"}}, [](const ExifToolDictionary& v) { return intOf(v, "ImageWidth"); }};
const ExifToolTypedRequest<std::int64_t> ImageHeightTag{
    {"ImageHeightTag", {"ImageHeight"}}, [](const ExifToolDictionary& v) { return intOf(v, "ImageHeight"); }};
const ExifToolTypedRequest<double> ApertureTag{{"ApertureTag", {"Aperture"}},
                                               [](const ExifToolDictionary& v) { return doubleOf(v, "Aperture"); }};
const ExifToolTypedRequest<std::string> CameraMakeTag{
    {"CameraMakeTag", {"Make"}}, [](const ExifToolDictionary& v) { return stringOf(v, "Make"); }};
const ExifToolTypedRequest<std::string> CameraModelTag{
    {"CameraModelTag", {"Model"}}, [](const ExifToolDictionary& v) { return stringOf(v, "Model"); }};
const ExifToolTypedRequest<Date> DateTimeTagRequest{
    {"DateTimeTag", {"DateTimeOriginal", "DateTimeDigitized", "OffsetTime"}}, captureDate};
const ExifToolTypedRequest<double> FocalLengthTag{
    {"FocalLengthTag", {"FocalLength"}}, [](const ExifToolDictionary& v) { return doubleOf(v, "FocalLength"); }};
const ExifToolTypedRequest<double> FocusDistanceTag{
    {"FocusDistanceTag",
     {"FocusDistance*", "SubjectDistance*", "FocusPosition2", "FocalLengthIn35mmFormat", "ApproximateFocusDistance"}},
    focusDistance};
const ExifToolTypedRequest<std::int64_t> ExposureProgramTag{
    {"ExposureProgramTag", {"ExposureProgram#"}},
    [](const ExifToolDictionary& v) { return intOf(v, "ExposureProgram"); }};
const ExifToolTypedRequest<std::int64_t> MeteringModeTag{
    {"MeteringModeTag", {"MeteringMode#"}}, [](const ExifToolDictionary& v) { return intOf(v, "MeteringMode"); }};
const ExifToolTypedRequest<std::string> LensMakeTag{
    {"LensMakeTag", {"LensMake"}}, [](const ExifToolDictionary& v) { return stringOf(v, "LensMake"); }};
const ExifToolTypedRequest<std::string> LensModelTag{
    {"LensModelTag", {"LensModel", "LensID"}}, [](const ExifToolDictionary& v) {
      auto model = stringOf(v, "LensModel");
      return model ? model : stringOf(v, "LensID");
    }};
const ExifToolTypedRequest<Data> MakerNoteTag{
    {"MakerNoteTag", {"MakerNotes#"}}, [](const ExifToolDictionary& v) -> std::optional<Data> {
      // The dictionary is ordered by key.
      for (auto it = v.lower_bound(std::string_view("MakerNote")); it != v.end() && it->first.starts_with("MakerNote");
           ++it) {
        if (it->second.data) return it->second.data;
      }
      return std::nullopt;
    }};
const ExifToolTypedRequest<Data> PreviewImageTag{
    {"PreviewImageTag", {"PreviewImage", "JpgFromRaw", "OtherImage", "ThumbnailImage"}},
    [](const ExifToolDictionary& v) -> std::optional<Data> {
      for (auto key : {"PreviewImage", "JpgFromRaw", "OtherImage", "ThumbnailImage"}) {
        if (auto data = dataOf(v, key)) return data;
      }
      return std::nullopt;
    }};

}  // namespace pelora
