// How the value types of other models that project rows hold are stored in
// a column: each as TEXT that compares as text in SQL.
//
//   CaptureDateTime        "%04d-%02d-%02d %02d:%02d:%02d.000"; text whose
//                          first 19 characters are not of that shape fails
//                          the row as corrupted data
//   ContentType            its identifier, any text
//   ReleaseChannel         "dev", "beta", "release"; any other text fails
//   ReleaseVersion         its text, any text
//   BalanceContextType     "ciRAW", "libRAW", "display"; any other text fails
//   CropOrientation        "up", "right", "down", "left"; any other text fails
//   Photos asset and collection ids   their text, any text
//   Photos collection kind "album", "folder"; any other text fails
//   RootURL, RelativeURL, AbsoluteURL   their raw value, normalised on reading
#pragma once

#include "BalanceModel/BalanceContext.h"
#include "BaseModel/ContentType.h"
#include "CropModel/CropSettings.h"
#include "Database/ColumnEncodings.h"
#include "Database/EnumColumns.h"
#include "Database/ValueColumns.h"
#include "DistributionClient/ReleaseChannel.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "RootedPaths/RootedPathsDatabase.h"

PELORA_RAW_VALUE_COLUMN(pelora::CaptureDateTime);
PELORA_SINGLE_VALUE_COLUMN(pelora::ContentType);
PELORA_TEXT_ENUM_COLUMN(pelora::ReleaseChannel);
PELORA_SINGLE_VALUE_COLUMN(pelora::ReleaseVersion);
PELORA_TEXT_ENUM_COLUMN(pelora::BalanceContextType);
PELORA_SINGLE_VALUE_COLUMN(pelora::PhotosAssetLocalIdentifier);
PELORA_SINGLE_VALUE_COLUMN(pelora::PhotosAssetCloudIdentifier);
PELORA_SINGLE_VALUE_COLUMN(pelora::PhotosCollectionLocalIdentifier);
PELORA_TEXT_ENUM_COLUMN(pelora::PhotosLibraryCollection::Kind);

template <>
struct pelora::ColumnDecoder<pelora::CropOrientation> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static CropOrientation decode(const ColumnValue& column);
};
template <>
struct pelora::StatementBinding<pelora::CropOrientation> {
  static void bind(Statement& statement, int index, const CropOrientation& value) {
    statement.bindText(index, value.text());
  }
};
