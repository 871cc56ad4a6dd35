/*
 * Checks ContentType, a thin wrapper around a type identifier that is coded as a plain JSON string
 * and compared letter by letter. Conformance between types comes in only through accepts, which
 * asks the type table, while containsExactly compares identifiers. The last test covers the types
 * the program declares itself and where each sits in the hierarchy.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "BaseModel/ContentType.h"
#include "Coding/Hashing.h"

namespace pelora {
namespace {

TEST(ContentType, CodedAsABareString) {
  const ContentType jpeg(UTType::jpeg());
  EXPECT_EQ(encodeJSON(jpeg), R"("public.jpeg")");
  EXPECT_EQ(decodeJSON<ContentType>(R"("public.jpeg")"), jpeg);
  // The identifier is not looked up on decoding, so a document that names an unknown type still
  // loads.
  EXPECT_EQ(decodeJSON<ContentType>(R"("any.text at all")").identifier, "any.text at all");
  for (const char* bad : {R"({"identifier":"public.jpeg"})", "3", "null"}) {
    try {
      decodeJSON<ContentType>(bad);
      ADD_FAILURE() << bad;
    } catch (const DecodingError& error) {
      // An error about a missing key would mean that the decoder looked for a field inside an
      // object, where the format is a bare string.
      EXPECT_NE(error.kind(), DecodingError::Kind::keyNotFound) << bad;
    }
  }
  EXPECT_EQ(jpeg.utType(), UTType::jpeg());
  EXPECT_EQ(jpeg.rawValue(), "public.jpeg");
}

TEST(ContentType, EqualityIsExactAndCaseSensitive) {
  EXPECT_NE(ContentType("public.JPEG"), ContentType("public.jpeg"));
  EXPECT_EQ(hashValue(ContentType("public.jpeg")), hashValue(ContentType(UTType::jpeg())));
  // The set finds duplicates by hash and then by equality, so the two "a" entries become one and
  // the size is 2.
  std::unordered_set<ContentType, ValueHash> set{ContentType("a"), ContentType("a"), ContentType("b")};
  EXPECT_EQ(set.size(), 2u);
}

// A list holding just the image type accepts a JPEG, since JPEG conforms to image, but does not
// contain it exactly. JSON does not conform and is refused.
TEST(ContentType, MembershipTests) {
  const std::vector<ContentType> images{ContentType(UTType::image())};
  EXPECT_TRUE(accepts(images, UTType::jpeg()));
  EXPECT_FALSE(containsExactly(images, UTType::jpeg()));
  EXPECT_TRUE(containsExactly(images, UTType::image()));
  EXPECT_FALSE(accepts(images, UTType::json()));
  EXPECT_TRUE(accepts(images, UTType("com.canon.cr3-raw-image")));

  // Identifiers the type table does not know match only themselves.
  const std::set<ContentType, bool (*)(const ContentType&, const ContentType&)> unknown(
      {ContentType("com.example.unknown")},
      [](const ContentType& a, const ContentType& b) { return a.identifier < b.identifier; });
  // The container is a set with its own comparator this time, as accepts is not tied to vectors.
  // The identifier matches itself without help from the type table.
  EXPECT_TRUE(accepts(unknown, UTType("com.example.unknown")));
  EXPECT_FALSE(accepts(unknown, UTType::jpeg()));
  EXPECT_FALSE(accepts(std::vector<ContentType>{}, UTType::jpeg()));
}

TEST(ContentType, DeclaredTypes) {
  // The types are held by reference, so a row refers to the object an accessor returns and makes
  // no copy of it.
  struct Case {
    const UTType& type;
    const char* identifier;
    const UTType& parent;
  };
  const Case cases[] = {
      {DeclaredContentTypes::photoEditorProject(), "org.quorvane.PhotoEditor.project", UTType::package()},
      {DeclaredContentTypes::photoEditorPhoto(), "org.quorvane.PhotoEditor.photo", UTType::package()},
      {DeclaredContentTypes::photoEditorSource(), "org.quorvane.PhotoEditor.source", UTType::json()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.identifier(), c.identifier);
    EXPECT_TRUE(c.type.isDeclared());
    EXPECT_TRUE(c.type.conforms(c.parent)) << c.identifier;
  }
  // Compares addresses, not values: repeated calls must return the one same object.
  EXPECT_EQ(&DeclaredContentTypes::photoEditorProject(), &DeclaredContentTypes::photoEditorProject());
}

}  // namespace
}  // namespace pelora
