// Lists of photo ids bound as one statement argument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora {

// The ids as one JSON array ("[3,1,2]"), for statements that insert or match
// a list in one statement (`json_each(?)`) whatever its length.
std::string jsonIdArray(const std::vector<std::int64_t>& ids);

}  // namespace pelora
