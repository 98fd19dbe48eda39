// PCM WAVs whose header states any rate, as the input picks it: the leading bytes are the rate
// (32 bits, little-endian, as the header holds it), the channel count (1 to 8) and the sample
// format (8, 16, 24 or 32 bits, or float; with bit 7, eight more leading bytes follow: the head of
// a movie input (FuzzMovieInput.h) that states the WAV's lengths otherwise and cuts it, fails its
// reads or writes it over), the rest the samples. The sound read at a device's rate
// and at the file's own, the player's sound and the export each convert at whatever ratio of
// rates that makes, and give no more than was asked for; run with -malloc_limit_mb to see that no
// conversion sizes its memory by the ratio.

#include "FuzzMovieInput.h"
#include "platform/media/AvMovie.h"
#include "platform/media/MovieExport.h"
#include "platform/media/MoviePlayback.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace media = zr::media;

constexpr size_t kHead = 6;
constexpr size_t kMovieHead = zr::fuzz::kMovieInputHead + zr::fuzz::kMovieInputMore;

void PutLittle(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes += char(uint8_t(value >> (8 * i)));
    }
}

std::string Wav(const uint8_t* data, std::span<const uint8_t> samples) {
    const uint32_t rate = data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24;
    const uint32_t channels = 1 + data[4] % 8;
    const struct {
        uint16_t tag;
        uint16_t bits;
    } formats[] = {{1, 8}, {1, 16}, {1, 24}, {1, 32}, {3, 32}};
    const auto& format = formats[(data[5] & 0x7f) % 5];
    const uint32_t block = channels * format.bits / 8;
    std::string bytes = "RIFF";
    PutLittle(bytes, 36 + uint32_t(samples.size()), 4);
    bytes += "WAVEfmt ";
    PutLittle(bytes, 16, 4);
    PutLittle(bytes, format.tag, 2);
    PutLittle(bytes, channels, 2);
    PutLittle(bytes, rate, 4);
    PutLittle(bytes, rate * block, 4);
    PutLittle(bytes, block, 2);
    PutLittle(bytes, format.bits, 2);
    bytes += "data";
    PutLittle(bytes, uint32_t(samples.size()), 4);
    bytes.append(samples.begin(), samples.end());
    return bytes;
}

// The WAV as a movie input: read whole, or as the further leading bytes say.
std::optional<zr::fuzz::MovieInput> WavInput(const uint8_t* data, size_t size) {
    const bool more = data[5] & 0x80;
    const size_t head = kHead + (more ? kMovieHead : 0);
    if (size < head) {
        return std::nullopt;
    }
    const std::string wav = Wav(data, {data + head, size - head});
    if (!more) {
        zr::fuzz::MovieInput input;
        input.reading = zr::fuzz::Reading::File;
        input.file.assign(wav.begin(), wav.end());
        return input;
    }
    std::vector<uint8_t> bytes(data + kHead, data + head);
    bytes[2] |= 0x80;
    bytes.insert(bytes.end(), wav.begin(), wav.end());
    return zr::fuzz::ReadMovieInput(bytes.data(), bytes.size(), 1);
}

// Sound is never more than was asked for.
void ReadSound(media::AvMovie& movie, int64_t first, int64_t count, int rate, int channels) {
    std::vector<int16_t> out;
    const int most = channels > 0 ? channels : media::kMaxSoundChannels;
    if (movie.ReadSound(first, count, rate, channels, &out) && out.size() > size_t(count * most)) {
        std::abort();
    }
}

// A device of its own rate, whatever the file's.
class Output : public media::AudioOutput {
public:
    media::AudioFormat Format() const override { return {48000, 2}; }
    int64_t PlayedMicros() const override { return 0; }
    bool Failed() const override { return false; }
};

// A stretch of the player's sound, bounded in reads and time.
void Play(const media::AvMovie& movie) {
    media::AudioSource* sound = nullptr;
    media::SetAudioOutputMaker([&](const media::AudioFormat&, media::AudioSource& source) {
        sound = &source;
        return std::make_unique<Output>();
    });
    auto playback = media::MoviePlayback::Start(movie, 0, 0x100);
    media::SetAudioOutputMaker(nullptr);
    std::vector<int16_t> samples(4096);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int reads = 0; sound && reads < 32 && !playback->Drained() &&
                        std::chrono::steady_clock::now() < giveUp;) {
        if (sound->ReadAudio(samples) > samples.size()) {
            std::abort();
        }
        ++reads;
        std::this_thread::yield();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHead || size > (1 << 16)) {
        return 0;
    }
    const auto input = WavInput(data, size);
    if (!input) {
        return 0;
    }
    if (auto movie = media::AvMovie::OpenBytes(input->Opened())) {
        ReadSound(*movie, 0, 2000, 44100, 2);
        ReadSound(*movie, 0, 2000, 0, 0);
        ReadSound(*movie, 100000, 2000, 8000, 1);
        Play(*movie);
    }
    media::MovieExportOptions options;
    options.video = false;
    options.soundRate = data[5] & 8 ? 48000 : 8000;
    (void)zr::fuzz::ExportChecked(*input, options, 40);
    return 0;
}
