#pragma once

// The real files other programs wrote (the media corpus folder beside the checkout): its
// manifest of what ffmpeg decodes of each, what each format states of its own length, and what
// ffmpeg decodes of a file's bytes as they are.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::media_test {

// A row of the corpus's manifest.tsv.
struct RealFile {
    std::string name;
    std::string container;     // ffprobe's format name; empty where ffprobe read none
    std::string audio;         // codec/rate/channels of the sound a movie plays; "-" for none
    std::string video;         // codec/size; "-" for none
    int64_t sampleFrames = -1; // ffmpeg's decode of that sound; -1 where ffmpeg stopped
    int64_t pictures = -1;     // and of that picture
    bool quiet = false;        // ffmpeg decoded both without a word

    // ffmpeg decodes sound of it, or pictures.
    bool HasSound() const { return sampleFrames > 0; }
    bool HasVideo() const { return pictures > 0; }
    // ffmpeg read something of it and said nothing: every reader is to give what ffmpeg gives.
    bool Whole() const { return quiet && (HasSound() || HasVideo()); }
};

// The corpus folder (ZR_MEDIA_CORPUS, from the build); empty when it is not there.
std::filesystem::path realFilesFolder();
// Every row of its manifest, in order; empty without the folder.
const std::vector<RealFile>& realFiles();

// Whether a file (its bytes, whole) cut short proves itself cut by a length its format states.
bool StatesLength(const RealFile& file, const std::string& bytes);
// By how many frames (as long as the longest ffmpeg decodes) writers over-state the count of its
// sound's samples its header holds, as the engine allows: so many of a codec whose frames are all
// of one length, one of a codec whose frames vary; 0 where its header counts none.
int64_t OverstatedFrames(const RealFile& file);

// What ffmpeg decodes of a file's streams that `maps` names (ffmpeg's -map, e.g. "0:1?"): sample
// frames of its sound and pictures of its video, counted as the manifest counts them; zero of
// each where ffmpeg opens none.
struct FfmpegCounts {
    int64_t sampleFrames = 0;
    int64_t pictures = 0;
    int64_t longestSoundFrame = 0; // the most sample frames one decoded frame held
    int soundRate = 0;             // the rate of that sound as decoded; 0: none
    bool finished = true;          // ffmpeg ran to the end; else the counts are where it broke off

    // ffmpeg decoded something of it to the end: every reader is to give what it gives.
    bool Decoded() const { return finished && (sampleFrames > 0 || pictures > 0); }
};
FfmpegCounts FfmpegDecodes(const std::string& path, const std::vector<std::string>& maps);

// ffmpeg's decode of the stream as interleaved 16-bit samples, at its own rate and channels.
std::vector<int16_t> FfmpegSamples(const std::string& path, int sound);

} // namespace zr::media_test
