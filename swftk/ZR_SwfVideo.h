/*
 * Declares the video tags and the Screen Video packet. A stream definition keeps its flags packed
 * in one byte behind accessors for deblocking and smoothing. Each frame tag names its stream by id
 * and carries undecoded data. Both tags shift their ids by the same offset, so a stream and its
 * frames stay matched.
 */
#pragma once

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace swftk {

class CZR_SwfDefineVideoStream : public CZR_SwfCharacterTag {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 60; }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    // Deblocking uses bits 1 and 2 of videoFlags; smoothing uses bit 0.
    int GetDeblocking() const { return (videoFlags >> 1) & 3; }
    void SetDeblocking(int value) {
        // The mask 0xF9 clears bits 1 and 2 before the new value goes in: flags 1 with value 2
        // give 5.
        videoFlags = std::uint8_t((videoFlags & 0xF9) | (value & 3) << 1);
    }
    bool GetSmoothing() const { return (videoFlags & 1) != 0; }
    void SetSmoothing(bool on) { videoFlags = std::uint8_t(on ? videoFlags | 1 : videoFlags & ~1); }

    // Held as an int but written as 16 bits.
    int numFrames = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t videoFlags = 0;
    std::uint8_t codecId = 0;
};

// One frame of a video stream; its data stays undecoded.
class CZR_SwfVideoFrame : public CZR_SwfTag {
public:
    explicit CZR_SwfVideoFrame(std::uint32_t length = 0) : length(length) {}

    // The frame data is what the record holds after the two ids.
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    int GetTagCode() const override { return 61; }
    bool WritesBackUnread(std::span<const std::uint8_t> body) const override {
        // Only a body long enough for both 16-bit ids, four bytes, is written back unread.
        return body.size() >= 4;
    }
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset) override;

    void SetData(std::unique_ptr<CZR_SwfBitBuffer> buffer) { data = std::move(buffer); }
    void SetFrameNumber(std::uint16_t value) { frameNum = value; }
    std::size_t GetDataSize();
    // From the picture header of an H.263 frame: 1 key, 2 inter, 3 disposable inter, 0 other.
    int GetFrameType();

    std::uint16_t frameNum = 0;
    std::unique_ptr<CZR_SwfBitBuffer> data;
    std::uint32_t length;
    // Zero until GetFrameType runs.
    int quantizer = 0;
    std::uint16_t streamId = 0;
};

// A Screen Video frame built from blocks of compressed pixels; an empty block is unchanged.
class CZR_SwfScreenVideoPacket {
public:
    CZR_SwfScreenVideoPacket(int blockWidth, int blockHeight, int imageWidth, int imageHeight)
        : blockWidth(blockWidth), blockHeight(blockHeight), imageWidth(imageWidth),
          imageHeight(imageHeight) {}

    void SetImageWidth(int value) { imageWidth = value; }
    void SetImageHeight(int value) { imageHeight = value; }
    // Blocks are written in the order they are added.
    void AddBlock(std::vector<std::uint8_t> block) { blocks.push_back(std::move(block)); }
    bool IsKeyFrame() const;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) const;

    // Sizes are in pixels; Write stores block sizes in 16-pixel units.
    int blockWidth;
    int blockHeight;
    int imageWidth;
    int imageHeight;
    std::vector<std::vector<std::uint8_t>> blocks;
};

// Replaces out with count bytes taken from bytes; a null pointer gives an empty vector.
void CopyBytes(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t count);

} // namespace swftk
