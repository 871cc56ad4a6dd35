// Small pieces of SQL text the settings statements share.
#pragma once

#include <cstddef>
#include <string>

namespace pelora::settings_sql {

// "?, ?, ?": one anonymous parameter per element of an IN list.
inline std::string parameterList(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += i ? ", ?" : "?";
  return list;
}

}  // namespace pelora::settings_sql
