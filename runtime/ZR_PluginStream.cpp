/*
 * Feeds data to the plug-in through NPAPI streams. Each record wraps an NPStream whose ndata
 * points back to it, and records are kept in a live set so that ZR_StreamFromNPStream can check a
 * pointer from the plug-in. The expected order is create, then open (NPP_NewStream), then write
 * from memory, a file or chunks, each sized by NPP_WriteReady. Closing comes last; it calls
 * NPP_DestroyStream only for an opened stream and frees the record.
 */
#include "runtime/ZR_PluginStream.h"

#include "runtime/ZR_PluginLoader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace {

std::set<const ZR_PLUGINSTREAM*>& LiveStreams() {
    static std::set<const ZR_PLUGINSTREAM*> live;
    return live;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

// The plug-in's table when it is loaded and has the entry.
template <typename Entry> Entry PluginEntry(Entry NPPluginFuncs::*entry) {
    ZR_PLUGIN* plugin = ZR_CurrentPlugin();
    return plugin ? plugin->funcs.*entry : nullptr;
}

// The size of an open file, -1 when it cannot be told or is beyond a stream's 32-bit offsets.
int64_t FileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    // Example: a 3,000,000,000-byte file exceeds INT32_MAX and gives -1. Otherwise the position is
    // put back at the start for reading.
    const long size = std::ftell(file);
    if (size < 0 || size > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

} // namespace

ZR_PLUGINSTREAM* ZR_StreamCreate(NPP npp, const char* url, const char* mimeType, void* notifyData) {
    auto* s = new ZR_PLUGINSTREAM;
    s->npp = npp;
    s->url = url ? url : "";
    s->mimeType = mimeType ? mimeType : "";
    s->stream.ndata = s;
    // Points into the record's own url, so it stays valid for the record's life.
    s->stream.url = s->url.c_str();
    s->stream.notifyData = notifyData;
    LiveStreams().insert(s);
    return s;
}

bool ZR_StreamOpen(ZR_PLUGINSTREAM* s) {
    if (!s)
        return false;
    // Without a plug-in this succeeds but leaves opened false, so closing calls nothing.
    if (!ZR_CurrentPlugin())
        return true;
    auto newStream = PluginEntry(&NPPluginFuncs::newstream);
    if (!newStream)
        return false;
    // seekable is passed as false. The plug-in sets type, which ZR_StreamWriteFile later checks.
    s->opened =
        newStream(s->npp, s->mimeType.data(), &s->stream, false, &s->type) == NPERR_NO_ERROR;
    return s->opened;
}

int32_t ZR_StreamWriteChunk(ZR_PLUGINSTREAM* s, const void* bytes, int32_t offset, int32_t length) {
    auto writeReady = PluginEntry(&NPPluginFuncs::writeready);
    auto write = PluginEntry(&NPPluginFuncs::write);
    if (!s || !bytes || length < 1 || offset < 0 || !writeReady || !write)
        return 0;
    const auto* data = static_cast<const uint8_t*>(bytes);
    int32_t passed = 0;
    // Example: length 10000 with the plug-in ready for 4096 each time passes 4096, 4096, then
    // 1808. The loop also stops when the absolute offset would reach INT32_MAX.
    while (passed < length && int64_t(offset) + passed < INT32_MAX) {
        const int32_t ready = writeReady(s->npp, &s->stream);
        if (ready <= 0)
            break;
        const int32_t count = std::min(ready, length - passed);
        const int32_t taken =
            write(s->npp, &s->stream, offset + passed, count, const_cast<uint8_t*>(data + passed));
        // A negative result from write is returned as it is, dropping the count passed so far.
        if (taken < 0)
            return taken;
        passed += count;
        s->stream.end += uint32_t(count);
    }
    return passed;
}

bool ZR_StreamWriteMemory(ZR_PLUGINSTREAM* s, const void* bytes, uint32_t size) {
    if (!s || (!bytes && size > 0) || size > uint32_t(INT32_MAX))
        return false;
    // end is the total size, set before the first write.
    s->stream.end = size;
    auto writeReady = PluginEntry(&NPPluginFuncs::writeready);
    auto write = PluginEntry(&NPPluginFuncs::write);
    // Without write entries, only an empty buffer counts as delivered.
    if (!writeReady || !write)
        return size == 0;
    const auto* data = static_cast<const uint8_t*>(bytes);
    int32_t passed = 0;
    while (uint32_t(passed) < size) {
        const int32_t ready = writeReady(s->npp, &s->stream);
        if (ready <= 0)
            break;
        const int32_t count = std::min(ready, int32_t(size) - passed);
        if (write(s->npp, &s->stream, passed, count, const_cast<uint8_t*>(data + passed)) < 0)
            return false;
        passed += count;
    }
    // A plug-in that stops being ready leaves bytes unpassed and gives false.
    return uint32_t(passed) == size;
}

bool ZR_StreamWriteFile(ZR_PLUGINSTREAM* s) {
    if (!s || (s->type != NP_NORMAL && s->type != NP_ASFILE))
        return false;
    FileHolder file(std::fopen(s->url.c_str(), "rb"));
    if (!file)
        return false;
    const int64_t size = FileSize(file.get());
    if (size < 0)
        return false;
    auto writeReady = PluginEntry(&NPPluginFuncs::writeready);
    auto write = PluginEntry(&NPPluginFuncs::write);
    std::vector<uint8_t> buffer(kZR_StreamFileBuffer);
    int64_t left = size;
    int32_t offset = 0;
    while (left > 0 && writeReady && write) {
        const int32_t ready = writeReady(s->npp, &s->stream);
        if (ready <= 0)
            break;
        // Each read is limited by the plug-in's readiness, the bytes left and the buffer size.
        const size_t want = size_t(std::min<int64_t>({ready, left, kZR_StreamFileBuffer}));
        const size_t got = std::fread(buffer.data(), 1, want, file.get());
        if (got == 0)
            break;
        if (write(s->npp, &s->stream, offset, int32_t(got), buffer.data()) < 0)
            return false;
        offset += int32_t(got);
        left -= int64_t(got);
    }
    // Any shortfall gives false: a short read, a plug-in that stops being ready, or missing write
    // entries with a nonempty file. An empty file succeeds.
    if (left > 0)
        return false;
    auto asFile = PluginEntry(&NPPluginFuncs::asfile);
    // For an as-file stream, the plug-in gets the file's own path once every byte has been
    // written.
    if (s->type == NP_ASFILE && asFile)
        asFile(s->npp, &s->stream, s->url.c_str());
    return true;
}

void ZR_StreamClose(ZR_PLUGINSTREAM* s, NPReason reason) {
    if (!s)
        return;
    auto destroyStream = PluginEntry(&NPPluginFuncs::destroystream);
    if (s->opened && destroyStream)
        destroyStream(s->npp, &s->stream, reason);
    // After this the NPStream address is no longer found by ZR_StreamFromNPStream.
    LiveStreams().erase(s);
    delete s;
}

ZR_PLUGINSTREAM* ZR_StreamFromNPStream(const NPStream* stream) {
    // Found by address among the live streams: nothing is read through an unknown pointer.
    for (const ZR_PLUGINSTREAM* s : LiveStreams())
        if (stream && &s->stream == stream)
            return const_cast<ZR_PLUGINSTREAM*>(s);
    return nullptr;
}
