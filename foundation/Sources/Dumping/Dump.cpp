/*
 * Holds the non-template half of value dumping and diffing, so it is compiled once: type names,
 * quoted text, numbers, paths and diff lines. The templates in Dump.h pick a form by type and call
 * these helpers, which append to the caller's string or line list and keep no shared state. The
 * explicit instantiations at the end supply the common types that the header declares extern.
 */
#include "Dumping/Dump.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace pelora {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence std::free as the deleter; if it fails, the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = (status == 0 && name) ? std::string(name.get()) : std::string(type.name());
  // Namespaces of our own and anonymous ones add nothing to a reader.
  for (std::string_view noise : {"(anonymous namespace)::", "pelora::"}) {
    // Searches again from the same position, because erasing moves the rest of the text down to
    // it.
    for (auto at = text.find(noise); at != std::string::npos; at = text.find(noise, at))
      text.erase(at, noise.size());
  }
  return text;
}

std::string shortTypeName(const std::type_info& type) {
  std::string full = demangledTypeName(type);
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    // Only a "::" outside brackets moves the start: "Outer::Box<a::B>" gives "Box<a::B>", since
    // the inner one is met at depth 1.
    if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return full.substr(start);
}

std::string quotedTextLiteral(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // As a signed char, a UTF-8 byte above 0x7f would be negative and pass the c < 0x20 test;
    // unsigned, it is copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

namespace detail {

void appendQuoted(std::string& out, std::string_view text) { out += quotedTextLiteral(text); }

void appendDouble(std::string& out, double value) {
  // NaN and infinity return early, as their text has neither '.' nor 'e' and would gain a ".0"
  // below.
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator, so the length comes from result.ptr.
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  out += text;
  // Keep a floating-point value recognisable as such: 1 is written 1.0.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void appendInteger(std::string& out, long long value) { out += std::to_string(value); }
void appendUnsigned(std::string& out, unsigned long long value) { out += std::to_string(value); }

// "crop" and "x" give "crop.x", but "items" and "[2]" give "items[2]"; at the root the component
// stands alone.
std::string joinPath(const std::string& path, std::string_view component) {
  if (path.empty()) return std::string(component);
  std::string joined = path;
  if (!component.empty() && component.front() != '[') joined += '.';
  joined += component;
  return joined;
}

void appendDiffLine(DiffLines& lines, const std::string& path, std::string expected, std::string actual) {
  std::string line = path.empty() ? std::string("(value)") : path;
  line += ": ";
  line += expected;
  line += " \u2192 ";
  line += actual;
  lines.push_back(std::move(line));
}

// Both pointers must point to the type that `dump` was instantiated for, as it casts them
// unchecked.
void appendDumpedDiffLine(DiffLines& lines, const std::string& path, void (*dump)(std::string&, const void*),
                          const void* expected, const void* actual) {
  std::string expectedText;
  std::string actualText;
  dump(expectedText, expected);
  dump(actualText, actual);
  appendDiffLine(lines, path, std::move(expectedText), std::move(actualText));
}

// Keeps a reference to `out`, which must outlive the dumper; the closing parenthesis is written
// only by close().
FieldDumper::FieldDumper(std::string& out) : out_(out) { out_ += '('; }

void FieldDumper::field(std::string_view key, void (*dump)(std::string&, const void*), const void* value) {
  if (!first_) out_ += ", ";
  first_ = false;
  out_ += key;
  out_ += ": ";
  dump(out_, value);
}

void FieldDumper::close() { out_ += ')'; }

}  // namespace detail

#define PELORA_DUMPED_ONCE(...)                                                                              \
  template void dumpInto<__VA_ARGS__>(std::string&, const __VA_ARGS__&);                                     \
  template void diffInto<__VA_ARGS__>(DiffLines&, const std::string&, const __VA_ARGS__&, const __VA_ARGS__&); \
  template bool detail::sameValue<__VA_ARGS__>(const __VA_ARGS__&, const __VA_ARGS__&);                      \
  template void detail::dumpErased<__VA_ARGS__>(std::string&, const void*);                                 \
  template void detail::diffErased<__VA_ARGS__>(DiffLines&, const std::string&, std::string_view, const void*, \
                                                const void*);
// A type added to this list in Dump.h gets its extern declaration there and its definition here,
// so the two stay matched.
PELORA_DUMPED_ONCE_TYPES(PELORA_DUMPED_ONCE)
#undef PELORA_DUMPED_ONCE

}  // namespace pelora
