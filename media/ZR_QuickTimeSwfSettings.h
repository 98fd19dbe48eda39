#pragma once

// The options of the SWF-to-movie export, stored as one empty XML element "quicktime_swf".

#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

#include <cstdint>

class CZR_QuickTimeSwfSettings {
public:
    void CopyFrom(const CZR_QuickTimeSwfSettings& other);
    // One line: the element with every field as an attribute, in field order.
    bool Write(CZR_XmlWriter& writer) const;
    // Present attributes replace their fields; sizes that are no number read as 0, alpha and
    // controller words other than the exact ones leave their fields, flags are "true" in any
    // letter case.
    bool Read(const CZR_XmlNode& element);

    int32_t swfWidth = 300;
    int32_t swfHeight = 200;
    int32_t width = 300;
    int32_t height = 200;
    int32_t alpha = 0;      // 0 "none", 1 "auto"
    int32_t controller = 1; // 0 "none", 1 "standard"
    bool matchMovieDimensions = true;
    bool pausedAtStart = false;
    bool loop = false;
    bool flattenMovie = true;
    bool exportUncompressedVideo = false;
};
