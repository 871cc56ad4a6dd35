/*
 * Writes a star rating as text, either as one star sign per star or as the number followed by a
 * single sign.
 */
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

std::string ratingStars(std::optional<Rating> rating) {
  if (!rating) return "No Stars";
  std::string stars;
  for (std::int64_t i = 0; i < rawValue(*rating); ++i) stars += "\u2605";
  return stars;
}

std::string ratingShortText(std::optional<Rating> rating) {
  if (!rating) return "No Stars";
  return std::to_string(rawValue(*rating)) + "\u2605";
}

}  // namespace pelora
