#pragma once

// One stream of data towards the plug-in: the movie file of an instance, or a URL the plug-in
// asked for. A stream is created, opened (NPP_NewStream), written, and closed (NPP_DestroyStream
// when it was opened) which frees it.

#include "platform/npapi/NPAPI.h"

#include <cstdint>
#include <string>

struct ZR_PLUGINSTREAM {
    // pdata 0, ndata this record, url the URL or path, end 0 at first, notifyData.
    NPStream stream{};
    NPP npp = nullptr;
    std::string url;
    std::string mimeType;
    // NP_NORMAL at first; the plug-in may change it when the stream opens.
    uint16_t type = NP_NORMAL;
    // Whether the plug-in accepted the stream (only then is it told of its end).
    bool opened = false;
};

// The MIME type of movies.
inline constexpr const char* kZR_MovieMimeType = "application/x-shockwave-flash";
// Bytes read from a file per write.
inline constexpr int32_t kZR_StreamFileBuffer = 100000;

ZR_PLUGINSTREAM* ZR_StreamCreate(NPP npp, const char* url, const char* mimeType, void* notifyData);
// NPP_NewStream (not seekable); true when the plug-in accepts it or no plug-in is loaded.
[[nodiscard]] bool ZR_StreamOpen(ZR_PLUGINSTREAM* stream);
// Passes bytes at `offset`, never more per write than NPP_WriteReady allows; stops when the
// plug-in takes no more. The bytes passed, or the plug-in's negative answer to a write; 0 when
// there is nothing to pass or no plug-in.
int32_t ZR_StreamWriteChunk(ZR_PLUGINSTREAM* stream, const void* bytes, int32_t offset,
                            int32_t length);
// Passes a whole block from offset 0; true when every byte was taken.
[[nodiscard]] bool ZR_StreamWriteMemory(ZR_PLUGINSTREAM* stream, const void* bytes, uint32_t size);
// Passes the file the stream's URL names, for stream types NP_NORMAL and NP_ASFILE only (the
// latter followed by NPP_StreamAsFile); true when every byte was taken.
[[nodiscard]] bool ZR_StreamWriteFile(ZR_PLUGINSTREAM* stream);
// NPP_DestroyStream with the reason when the stream was opened; frees the record.
void ZR_StreamClose(ZR_PLUGINSTREAM* stream, NPReason reason);
// The live stream whose record `stream` is, or null: how a stream pointer from the plug-in is
// checked before use.
ZR_PLUGINSTREAM* ZR_StreamFromNPStream(const NPStream* stream);
