/*
 * Reads a 'PICT' resource's bytes, finds a picture already decoded from the same bytes under that
 * id, or else decodes them into a world and keeps it in a process-wide map. Drawing copies that
 * world into the current port.
 */
#include "platform/media/Pictures.h"

#include "platform/media/StillImage.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Resources.h"

#include <map>
#include <memory>
#include <vector>

namespace zr::tb {

struct Picture {
    std::vector<unsigned char> bytes; // the resource it was decoded from
    Rect frame{};
    GWorldPtr world{};
    ~Picture() { DisposeGWorld(world); }
};

namespace {

constexpr OSType kPictureType = FourCC("PICT");

// Every distinct picture decoded so far, by id: handles stay valid for the process.
std::map<int16_t, std::vector<std::unique_ptr<Picture>>>& Pictures() {
    static std::map<int16_t, std::vector<std::unique_ptr<Picture>>> pictures;
    return pictures;
}

// The frame is the decoded world's port bounds.
std::unique_ptr<Picture> Decode(const std::vector<unsigned char>& bytes) {
    auto picture = std::make_unique<Picture>();
    if (!media::DecodeStillImageWorld(bytes, &picture->world))
        return nullptr;
    picture->frame = GetPortBounds(picture->world);
    return picture;
}

} // namespace

PicHandle GetPicture(int16_t id) {
    const DataHandle data = GetResource(kPictureType, id);
    if (!data)
        return nullptr;
    // The bytes are copied before the resource is released, so they can still be compared and kept
    // afterwards.
    std::vector<unsigned char> bytes = data->bytes;
    ReleaseResource(data);
    // One id can hold several pictures when the chain yields different bytes for it.
    auto& known = Pictures()[id];
    for (const auto& picture : known) {
        if (picture->bytes == bytes)
            return picture.get();
    }
    std::unique_ptr<Picture> picture = Decode(bytes);
    // A failed decode keeps nothing, so a later call tries again.
    if (!picture)
        return nullptr;
    picture->bytes = std::move(bytes);
    known.push_back(std::move(picture));
    return known.back().get();
}

Rect GetPictureFrame(PicHandle picture) {
    return picture ? picture->frame : Rect{};
}

void DrawPicture(PicHandle picture, const Rect& destination) {
    GrafPtr port{};
    GetPort(&port);
    // A null picture or invalid port draws nothing.
    if (!picture || !IsValidPort(port))
        return;
    CopyBits(picture->world, port, picture->frame, destination, srcCopy, nullptr);
}

} // namespace zr::tb
