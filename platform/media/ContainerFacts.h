#pragma once

// What the movie engine knows of each container format, by the name of its demuxer: one table
// (ContainerFacts.cpp), so that no reader of a file asks for a format by name. For the engine's
// own sources only.

struct AVFormatContext;

namespace zr::media {

struct ContainerFacts {
    // The demuxer's name as the libraries give it ("mov,mp4,m4a,3gp,3g2,mj2"); null for a
    // format the table does not name.
    const char* demuxer = nullptr;
    // Its header counts the sound's samples or frames (a FLAC's total, an MP3's Xing or VBRI count,
    // an AIFF's or a WAV's, a WavPack's, APE's, DSF's or NIST file's), which a reader holds the
    // sound decoded against (StatedEnd).
    bool countsSamples = false;
    // That count is read from its header here: the libraries leave the length to a guess from
    // the bit rate (DSF; TakeHeaderSamples).
    bool samplesOnlyInHeader = false;
    // Its packets carry no time stamps of their own (elementary video streams: the stamps a
    // parser makes up for a raw MPEG video are a frame late): their frames' times are counted.
    bool elementaryVideo = false;
    // Its files may be links joined end to end, each counting from 0 at a rate of its own (Ogg);
    // and the streams' lengths are taken from the last page it reads at its end, so a read that
    // failed there may have held the rest of them.
    bool linksJoin = false;
    // Its data is packets of one size, which writers state whole (ASF): the bytes it states are
    // over-stated only by writers' padding (kWriterOverstatement), no block of sound inside.
    bool packetsOfOneSize = false;
    // Every track is described in one box of its header ('moov'), and a box that could not be
    // read whole ends the list: a read error before that box's end refuses the movie.
    bool tracksInOneBox = false;
    // A writer that streams leaves the lengths of its header as placeholders (an AVI's RIFF size
    // and frame counts, a RealMedia file's durations; WrittenStreaming).
    bool countsPlaceholdersWhenStreamed = false;
    // MPEG video in it is an MPEG movie (program streams, elementary MPEG video).
    bool mpegMovie = false;
    // Its index is every sample's place and size as the file states them (an MP4's sample tables
    // and its fragments' runs), not packets the demuxer noted as it read them: a sample it lists
    // past the file's end was lost, whichever streams a reader reads.
    bool indexesEverySample = false;
    // The index it may hold is a hint a tool added, not a length it states (FLV's key frame
    // positions in its metadata): packets it lists past the file's end prove no cut.
    bool indexOnlyHints = false;
};

// The facts of the context's format; all false for one the table does not name.
const ContainerFacts& FactsOfContainer(const AVFormatContext* context);

} // namespace zr::media
