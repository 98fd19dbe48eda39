/*
 * Maps the demuxer that opened a file to fixed facts about its container, looked up by the
 * demuxer's name as the libraries give it. A name not listed, or no demuxer at all, gets one
 * shared set of default facts.
 */
#include "platform/media/ContainerFacts.h"

#include "platform/media/AvHandles.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zr::media {

namespace {

// Matched by exact comparison with the demuxer's whole name, so the MP4 family's entry carries its
// comma-joined list as one name. Fields left out keep ContainerFacts's defaults.
const ContainerFacts kContainers[] = {
    {.demuxer = "flac", .countsSamples = true},
    {.demuxer = "mp3", .countsSamples = true},
    {.demuxer = "aiff", .countsSamples = true},
    {.demuxer = "wav", .countsSamples = true},
    {.demuxer = "nistsphere", .countsSamples = true},
    {.demuxer = "wv", .countsSamples = true},
    {.demuxer = "ape", .countsSamples = true},
    {.demuxer = "dsf", .countsSamples = true, .samplesOnlyInHeader = true},
    {.demuxer = "ogg", .linksJoin = true},
    {.demuxer = "asf", .packetsOfOneSize = true},
    {.demuxer = "mov,mp4,m4a,3gp,3g2,mj2", .tracksInOneBox = true, .indexesEverySample = true},
    {.demuxer = "avi", .countsPlaceholdersWhenStreamed = true},
    {.demuxer = "rm", .countsPlaceholdersWhenStreamed = true},
    {.demuxer = "flv", .indexOnlyHints = true},
    {.demuxer = "mpeg", .mpegMovie = true},
    {.demuxer = "mpegvideo", .elementaryVideo = true, .mpegMovie = true},
    {.demuxer = "h261", .elementaryVideo = true},
    {.demuxer = "h263", .elementaryVideo = true},
    {.demuxer = "h264", .elementaryVideo = true},
    {.demuxer = "hevc", .elementaryVideo = true},
    {.demuxer = "vvc", .elementaryVideo = true},
    {.demuxer = "m4v", .elementaryVideo = true},
    {.demuxer = "cavsvideo", .elementaryVideo = true},
    {.demuxer = "avs2", .elementaryVideo = true},
    {.demuxer = "avs3", .elementaryVideo = true},
    {.demuxer = "vc1", .elementaryVideo = true},
    {.demuxer = "dirac", .elementaryVideo = true},
    {.demuxer = "obu", .elementaryVideo = true},
    {.demuxer = "mjpeg", .elementaryVideo = true},
    {.demuxer = "ingenient", .elementaryVideo = true},
};

} // namespace

// A linear search of the table; the reference returned points at static storage and stays valid
// for the whole program.
const ContainerFacts& FactsOfContainer(const AVFormatContext* context) {
    static const ContainerFacts kUnnamed;
    // A null context, or one not yet given a demuxer, counts as unnamed.
    const char* name = context && context->iformat ? context->iformat->name : nullptr;
    if (!name) {
        return kUnnamed;
    }
    const auto found =
        std::find_if(std::begin(kContainers), std::end(kContainers),
                     [name](const ContainerFacts& c) { return std::strcmp(c.demuxer, name) == 0; });
    return found != std::end(kContainers) ? *found : kUnnamed;
}

} // namespace zr::media
