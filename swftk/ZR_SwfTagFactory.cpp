/*
 * Turns a tag record's code and body length into a new tag object. A compile-time table of 1024
 * maker function pointers, one for each ten-bit code, starts with every slot set to MakeRaw, and
 * the entries of kTagClasses then overwrite their codes. CZR_SwfReader::CreateTag first notes
 * movie-wide facts on the reader for certain codes, then calls the maker for the code. Each maker
 * receives both the code and the length, and uses only what its class needs.
 */
#include "swftk/ZR_SwfTagFactory.h"

#include "swftk/ZR_SwfBitmap.h"
#include "swftk/ZR_SwfButton.h"
#include "swftk/ZR_SwfControlTags.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfFont.h"
#include "swftk/ZR_SwfMorph.h"
#include "swftk/ZR_SwfShape.h"
#include "swftk/ZR_SwfSound.h"
#include "swftk/ZR_SwfSprite.h"
#include "swftk/ZR_SwfText.h"
#include "swftk/ZR_SwfVideo.h"

#include <array>

namespace swftk {

namespace {

using TagPtr = std::unique_ptr<CZR_SwfTag>;
using TagMaker = TagPtr (*)(std::uint16_t code, std::uint32_t length);

// A class built with the given constructor arguments.
template <class T, auto... Args> TagPtr Make(std::uint16_t, std::uint32_t) {
    // The non-type template arguments become constructor arguments: Make<CZR_SwfRemoveObject2, 1>
    // constructs CZR_SwfRemoveObject2(1).
    return std::make_unique<T>(Args...);
}

// A class that takes the body length from the record header.
template <class T> TagPtr MakeSized(std::uint16_t, std::uint32_t length) {
    // Used for the classes that read their body by the length from the record header.
    return std::make_unique<T>(length);
}

// JPEG2 takes the body length through its setter.
TagPtr MakeJpeg2(std::uint16_t, std::uint32_t length) {
    auto tag = std::make_unique<CZR_SwfDefineBitsJpeg2>();
    tag->SetDeclaredLength(length);
    return tag;
}

// The raw tag keeps its own code and length, so any code can still be read and written.
TagPtr MakeRaw(std::uint16_t code, std::uint32_t length) {
    return std::make_unique<CZR_SwfTagUnknown>(code, length);
}

// One row of the code table: a record code and its maker.
struct TagClass {
    std::uint16_t code;
    TagMaker make;
};

// Every code with a class of its own; any other code reads as a raw tag keeping its body.
constexpr TagClass kTagClasses[] = {
    {0, Make<CZR_SwfEnd>},
    {1, Make<CZR_SwfShowFrame>},
    {2, Make<CZR_SwfDefineShape>},
    {3, Make<CZR_SwfFreeCharacter, 1>},
    {4, Make<CZR_SwfPlaceObject>},
    {5, Make<CZR_SwfRemoveObject, 1, 1>},
    {6, MakeSized<CZR_SwfDefineBits>},
    {7, Make<CZR_SwfDefineButton>},
    {8, MakeSized<CZR_SwfJpegTables>},
    {9, Make<CZR_SwfSetBackgroundColor>},
    {10, Make<CZR_SwfDefineFont>},
    {11, Make<CZR_SwfDefineText>},
    {12, Make<CZR_SwfDoAction>},
    {13, Make<CZR_SwfDefineFontInfo>},
    {14, Make<CZR_SwfDefineSound>},
    {15, Make<CZR_SwfStartSound>},
    {17, Make<CZR_SwfDefineButtonSound>},
    {18, Make<CZR_SwfSoundStreamHead>},
    {19, Make<CZR_SwfSoundStreamBlock>},
    {20, Make<CZR_SwfDefineBitsLossless, 5>},
    {21, MakeJpeg2},
    {22, Make<CZR_SwfDefineShape2>},
    {23, Make<CZR_SwfDefineButtonCxForm>},
    {24, Make<CZR_SwfProtect>},
    {26, Make<CZR_SwfPlaceObject2>},
    {28, Make<CZR_SwfRemoveObject2, 1>},
    {32, Make<CZR_SwfDefineShape3>},
    {33, Make<CZR_SwfDefineText2>},
    {34, Make<CZR_SwfDefineButton2>},
    {35, Make<CZR_SwfDefineBitsJpeg3>},
    {36, Make<CZR_SwfDefineBitsLossless2, 5>},
    {37, Make<CZR_SwfDefineEditText>},
    {39, Make<CZR_SwfDefineSprite>},
    {43, Make<CZR_SwfFrameLabel>},
    {45, Make<CZR_SwfSoundStreamHead2>},
    {46, Make<CZR_SwfDefineMorphShape>},
    {48, Make<CZR_SwfDefineFont2>},
    {56, Make<CZR_SwfExportAssets>},
    {57, Make<CZR_SwfImportAssets>},
    {58, Make<CZR_SwfEnableDebugger>},
    {59, Make<CZR_SwfDoInitAction>},
    {60, Make<CZR_SwfDefineVideoStream>},
    {61, MakeSized<CZR_SwfVideoFrame>},
    {62, Make<CZR_SwfDefineFontInfo2>},
    {64, Make<CZR_SwfEnableDebugger2>},
};

// Record codes are ten bits wide: one slot per possible code.
constexpr std::size_t kCodeCount = 1024;

// Evaluated at compile time. Filling every slot with MakeRaw first means no slot is left null, so
// CreateTag can call any slot without a check. A later row for the same code would win.
constexpr std::array<TagMaker, kCodeCount> BuildMakers() {
    std::array<TagMaker, kCodeCount> makers{};
    for (auto& maker : makers) {
        maker = MakeRaw;
    }
    for (const TagClass& entry : kTagClasses) {
        makers[entry.code] = entry.make;
    }
    return makers;
}

constexpr std::array<TagMaker, kCodeCount> kMakers = BuildMakers();

} // namespace

// The flags are noted for every code before the tag is made, including codes that end up raw.
std::unique_ptr<CZR_SwfTag> CZR_SwfReader::CreateTag(std::uint16_t tagCode, std::uint32_t length) {
    switch (tagCode) {
    case 1:
        // Each ShowFrame record counts as one frame.
        ++frameCount;
        break;
    case 14:
    case 15:
    case 19:
        hasSound = true;
        break;
    case 24:
        isProtected = true;
        break;
    case 58:
    case 64:
        hasDebugger = true;
        break;
    case 999:
        hasPrivateTag999 = true;
        break;
    default:
        break;
    }
    // Codes parsed from a record header are at most 1023. This guard keeps the table lookup in
    // range for any larger code passed in.
    if (tagCode >= kCodeCount) {
        return MakeRaw(tagCode, length);
    }
    return kMakers[tagCode](tagCode, length);
}

} // namespace swftk
