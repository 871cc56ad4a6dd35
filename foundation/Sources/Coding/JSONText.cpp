#include <charconv>

#include "Coding/JSON.h"
#include "Coding/UTF8.h"

namespace pelora {

namespace {

// nlohmann refuses to write or read strings that are not UTF-8. Both slow
// paths below run only when its own writer or parser has refused the value,
// so every other document is written and read exactly as the library does.

void appendString(std::string& out, std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = i;
    int length = 0;
    while (run < bytes.size() && (length = utf8SequenceLength(bytes, run)) > 0) run += static_cast<std::size_t>(length);
    if (run > i) {
      std::string quoted = Json(std::string(bytes.substr(i, run - i))).dump();
      out.append(quoted, 1, quoted.size() - 2);
      i = run;
    }
    // Each byte of an ill-formed subpart on its own: every one is >= 0x80.
    for (int k = 0; k < -length && i < bytes.size(); ++k, ++i) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      out += "\\udc";
      out += digits[byte >> 4];
      out += digits[byte & 0x0f];
    }
    length = 0;
  }
  out += '"';
}

void newline(std::string& out, int indent, int depth) {
  if (indent < 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

// The library's own layout: "{}" and "[]" when empty; members on lines of
// their own, "key": value, when indented.
void appendValue(std::string& out, const Json& value, int indent, int depth) {
  if (value.is_string()) {
    appendString(out, value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ',';
      first = false;
      newline(out, indent, depth + 1);
      appendString(out, it.key());
      out += indent >= 0 ? ": " : ":";
      appendValue(out, it.value(), indent, depth + 1);
    }
    newline(out, indent, depth);
    out += '}';
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      newline(out, indent, depth + 1);
      appendValue(out, element, indent, depth + 1);
    }
    newline(out, indent, depth);
    out += ']';
  } else {
    out += value.dump();
  }
}

void appendUTF8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
  if (error != std::errc() || end != text.data() + at + 4) return std::nullopt;
  return value;
}

// The bytes of the string token that starts with the quote at `text[at]`;
// `at` ends after its closing quote. Refuses what the library's parser
// refuses, except that a lone \udc80 ... \udcff stands for its byte.
std::optional<std::string> readString(std::string_view text, std::size_t& at) {
  std::string bytes;
  ++at;
  while (at < text.size()) {
    auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      ++at;
      return bytes;
    }
    if (c < 0x20) return std::nullopt;
    if (c != '\\') {
      int length = utf8SequenceLength(text, at);
      if (length < 0) return std::nullopt;
      bytes.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
      continue;
    }
    if (at + 1 >= text.size()) return std::nullopt;
    char escape = text[at + 1];
    at += 2;
    switch (escape) {
      case '"': bytes += '"'; continue;
      case '\\': bytes += '\\'; continue;
      case '/': bytes += '/'; continue;
      case 'b': bytes += '\b'; continue;
      case 'f': bytes += '\f'; continue;
      case 'n': bytes += '\n'; continue;
      case 'r': bytes += '\r'; continue;
      case 't': bytes += '\t'; continue;
      case 'u': break;
      default: return std::nullopt;
    }
    auto code = hex4(text, at);
    if (!code) return std::nullopt;
    at += 4;
    if (*code >= 0xd800 && *code <= 0xdbff) {
      if (text.substr(at, 2) != "\\u") return std::nullopt;
      auto low = hex4(text, at + 2);
      if (!low || *low < 0xdc00 || *low > 0xdfff) return std::nullopt;
      at += 6;
      appendUTF8(bytes, 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00));
    } else if (*code >= 0xdc80 && *code <= 0xdcff) {
      bytes += static_cast<char>(*code - 0xdc00);
    } else if (*code >= 0xdc00 && *code <= 0xdfff) {
      return std::nullopt;
    } else {
      appendUTF8(bytes, *code);
    }
  }
  return std::nullopt;
}

// Builds the library's value from its parser's events, bottom-up: a finished
// value is moved into its parent, and an object's members are gathered
// first, so that each object is allocated once at its size. The library's
// own builder inserts every member into its object while the object grows,
// and an ordered object copies (its keys are const) every member it holds,
// nested values and all, each time it grows. The values read are the
// library's: the same events, a repeated key keeping its first place and
// its last value.
class BottomUpBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
  bool string(string_t& value) { return add(Json(std::move(value))); }
  bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(); }
  bool key(string_t& key) {
    frames_[depth_ - 1].keys.push_back(std::move(key));
    return true;
  }
  bool end_object() {
    Frame& frame = frames_[--depth_];
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.values.size());
    for (std::size_t i = 0; i < frame.values.size(); ++i) {
      auto [member, inserted] = members.emplace(frame.keys[i], std::move(frame.values[i]));
      if (!inserted) member->second = std::move(frame.values[i]);
    }
    frame.keys.clear();
    frame.values.clear();
    return add(std::move(object));
  }
  bool start_array(std::size_t) { return open(); }
  bool end_array() {
    Frame& frame = frames_[--depth_];
    Json array = Json::array();
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(frame.values.size());
    for (Json& value : frame.values) elements.push_back(std::move(value));
    frame.values.clear();
    return add(std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  Json take() { return std::move(root_); }

 private:
  // An open object or array; frames are kept for reuse by later values at
  // the same depth.
  struct Frame {
    std::vector<string_t> keys;
    std::vector<Json> values;
  };

  bool open() {
    if (depth_ == frames_.size()) frames_.emplace_back();
    ++depth_;
    return true;
  }
  bool add(Json value) {
    if (depth_ == 0)
      root_ = std::move(value);
    else
      frames_[depth_ - 1].values.push_back(std::move(value));
    return true;
  }

  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  Json root_;
};

// Puts the strings back where the skeleton holds their numbers.
Json restored(const Json& skeleton, const std::vector<std::string>& strings) {
  auto lookUp = [&](const std::string& number) -> const std::string& { return strings[std::stoul(number)]; };
  if (skeleton.is_string()) return Json(lookUp(skeleton.get_ref<const std::string&>()));
  if (skeleton.is_object()) {
    Json out = Json::object();
    // A repeated key keeps its first place and its last value, as the
    // library's parser does.
    for (auto it = skeleton.begin(); it != skeleton.end(); ++it) out[lookUp(it.key())] = restored(it.value(), strings);
    return out;
  }
  if (skeleton.is_array()) {
    Json out = Json::array();
    for (const auto& element : skeleton) out.push_back(restored(element, strings));
    return out;
  }
  return skeleton;
}

}  // namespace

std::string dumpJSON(const Json& value, int indent) {
  try {
    return value.dump(indent);
  } catch (const nlohmann::json::type_error&) {
    // A string that is not UTF-8.
  }
  std::string out;
  appendValue(out, value, indent, 0);
  return out;
}

JSONNestingError::JSONNestingError()
    : DecodingError(Kind::dataCorrupted, "",
                    "The document is nested deeper than " + std::to_string(maximumJSONNesting) + " levels.") {}

void checkJSONNesting(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;  // the escaped character, a quote among them, ends nothing
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maximumJSONNesting) throw JSONNestingError();
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

Json parseJSON(std::string_view text) {
  // Before any value is built: the parse itself keeps its levels on the
  // heap, but everything done with the value afterwards recurses.
  checkJSONNesting(text);
  BottomUpBuilder builder;
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return builder.take();
  const Json root(Json::value_t::discarded);
  // Every string token becomes its number in `strings`, decoded here; the
  // library then parses the rest, which holds no escape it refuses.
  std::vector<std::string> strings;
  std::string skeleton;
  skeleton.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '"') {
      skeleton += text[at++];
      continue;
    }
    auto bytes = readString(text, at);
    if (!bytes) return root;
    skeleton += '"' + std::to_string(strings.size()) + '"';
    strings.push_back(std::move(*bytes));
  }
  if (strings.empty()) return root;
  Json parsed = Json::parse(skeleton, nullptr, false);
  if (parsed.is_discarded()) return parsed;
  return restored(parsed, strings);
}

}  // namespace pelora
