/*
 * Holds a movie's or sprite's tags as entries that are either made tag objects or kept records,
 * located by offset and size in the list's own buffer or in bytes lent by the reader. While
 * reading, KeepRecord notes each record. KeepFrom then either points the record at the reader's
 * data or copies it into `own` with its header in the other form. Made turns an entry into a tag
 * the first time it is asked for. `kept` counts the entries still held as bytes, and when it
 * reaches zero both `own` and the lent bytes are released. Write emits kept bytes directly when it
 * can and falls back to the made tag.
 */
#include "swftk/ZR_SwfTagList.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfDisplayList.h"
#include "swftk/ZR_SwfReader.h"

#include <algorithm>
#include <utility>

namespace swftk {

// Bytes 85 06 give the word 0x0685, which is code 26 with length 5 and a 2-byte header. A length
// field of 0x3F means a 4-byte little-endian length follows, for a 6-byte header. Input too short
// for the form it announces gives headerSize 0.
CZR_SwfRecordHead ParseRecordHead(std::span<const std::uint8_t> record) {
    if (record.size() < 2) {
        return {};
    }
    const auto word = static_cast<std::uint16_t>(record[0] | record[1] << 8);
    CZR_SwfRecordHead head;
    head.code = word >> 6;
    head.length = word & 0x3Fu;
    head.headerSize = 2;
    if (head.length != 0x3F) {
        return head;
    }
    if (record.size() < 6) {
        return {};
    }
    head.length = std::uint32_t(record[2]) | std::uint32_t(record[3]) << 8 |
                  std::uint32_t(record[4]) << 16 | std::uint32_t(record[5]) << 24;
    head.headerSize = 6;
    return head;
}

namespace {

// The long form puts 0x3F in the six length bits and the length in four bytes after the word. The
// short form puts the length in the six bits themselves.
void AppendRecordHead(std::vector<std::uint8_t>& out, int code, std::uint32_t length,
                      bool longForm) {
    const auto word = static_cast<std::uint16_t>(code << 6 | (longForm ? 0x3F : length));
    out.push_back(static_cast<std::uint8_t>(word));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    if (longForm) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        }
    }
}

} // namespace

// The moved-from list is cleared and its kept count zeroed, so it is left empty and can never
// release buffers that now belong to this list.
CZR_SwfTagList::CZR_SwfTagList(CZR_SwfTagList&& other) noexcept
    : entries(std::move(other.entries)), lent(std::move(other.lent)), own(std::move(other.own)),
      kept(std::exchange(other.kept, 0)), header(other.header), scan(other.scan) {
    other.entries.clear();
    other.own.clear();
}

CZR_SwfTagList& CZR_SwfTagList::operator=(CZR_SwfTagList&& other) noexcept {
    if (this != &other) {
        entries = std::move(other.entries);
        lent = std::move(other.lent);
        own = std::move(other.own);
        kept = std::exchange(other.kept, 0);
        header = other.header;
        scan = other.scan;
        other.entries.clear();
        other.own.clear();
    }
    return *this;
}

// A pushed entry has size 0, so it counts as made and not as kept.
void CZR_SwfTagList::push_back(value_type tag) {
    entries.push_back(Entry{std::move(tag)});
}

// Requires a non-empty list. Forget runs first, so removing the last kept entry releases the
// buffers.
void CZR_SwfTagList::pop_back() {
    Forget(entries.back());
    entries.pop_back();
}

// Other entries locate their bytes by offset, not by position, so inserting shifts nothing they
// depend on.
CZR_SwfTagList::iterator CZR_SwfTagList::insert(const_iterator at, value_type tag) {
    const std::size_t index = at.Index();
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), Entry{std::move(tag)});
    return {this, index};
}

CZR_SwfTagList::iterator CZR_SwfTagList::erase(const_iterator at) {
    const std::size_t index = at.Index();
    Forget(entries[index]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return {this, index};
}

// Releases everything at once, with no need to go through Forget entry by entry.
void CZR_SwfTagList::clear() {
    entries.clear();
    lent.reset();
    own = {};
    kept = 0;
}

// Only kept entries (size non-zero) count. With three kept records, the buffers are freed when the
// third of them is made or removed.
void CZR_SwfTagList::Forget(const Entry& entry) const {
    if (entry.size != 0 && --kept == 0) {
        lent.reset();
        own = {};
    }
}

// For a kept entry, the code comes from its header, so asking for it never makes the tag.
int CZR_SwfTagList::CodeAt(std::size_t i) const {
    const Entry& entry = entries[i];
    if (entry.size != 0) {
        return ParseRecordHead(KeptRecord(i)).code;
    }
    return entry.tag ? entry.tag->GetTagCode() : -1;
}

std::span<const std::uint8_t> CZR_SwfTagList::KeptRecord(std::size_t i) const {
    const Entry& entry = entries[i];
    if (entry.size == 0) {
        return {};
    }
    const std::uint8_t* from = entry.inOwn ? own.data() : lent->bytes.data();
    return {from + entry.offset, entry.size};
}

// Kept bytes are used only when the buffer's version matches the one they were read at and it
// drops no sound tags. In every other case the tag is made and then written.
void CZR_SwfTagList::Write(std::size_t i, CZR_SwfBitBuffer& buffer) const {
    const auto record = KeptRecord(i);
    if (!record.empty() && buffer.version == header.version && !buffer.dropSoundTags) {
        // A record of the lent bytes is referred to, not copied, when large: the buffer shares
        // what holds them.
        if (entries[i].inOwn || record.size() < kSwfSharedPieceMin) {
            buffer.AppendBytes(record.data(), record.size());
        } else {
            buffer.AppendShared(lent, record);
        }
        NoteWrittenPlacements(record);
        return;
    }
    // A null tag writes nothing.
    if (const value_type& tag = Made(i)) {
        tag->Write(buffer);
    }
}

// Counts the records that Write would pass to AppendShared, by the same inOwn and size test. It
// does not check the version or the dropping of sound tags.
std::size_t CZR_SwfTagList::SharedBytes() const {
    std::size_t bytes = 0;
    for (const Entry& entry : entries) {
        if (!entry.inOwn && entry.size >= kSwfSharedPieceMin) {
            bytes += entry.size;
        }
    }
    return bytes;
}

// The tag is made before Forget, because Forget may release the bytes it is read from. size is
// then set to 0, so later calls return the tag and KeptRecord returns empty.
CZR_SwfTagList::value_type& CZR_SwfTagList::Made(std::size_t i) const {
    Entry& entry = entries[i];
    if (entry.size == 0) {
        return entry.tag;
    }
    entry.tag = MakeTag(entry);
    Forget(entry);
    entry.size = 0;
    return entry.tag;
}

CZR_SwfTagList::value_type CZR_SwfTagList::MakeTag(const Entry& entry) const {
    // Building a reader costs more than reading most tags, so each thread keeps one for making
    // tags. It is taken out while in use: a tag made meanwhile builds a reader of its own.
    thread_local std::unique_ptr<CZR_SwfReader> spare;
    std::unique_ptr<CZR_SwfReader> reader = std::move(spare);
    if (!reader) {
        reader = std::make_unique<CZR_SwfReader>();
    }
    // The ranges were noted when the movie was read.
    const CZR_SwfPlacementRangesKept ranges;
    value_type tag = MakeWith(*reader, entry);
    // A spare reader holds neither the list's bytes nor more than a small record.
    reader->Reset();
    // A reader that grew past kSwfKeptRecordMax is dropped instead of being kept as the spare.
    if (reader->data.capacity() <= kSwfKeptRecordMax) {
        spare = std::move(reader);
    }
    return tag;
}

CZR_SwfTagList::value_type CZR_SwfTagList::MakeWith(CZR_SwfReader& reader,
                                                    const Entry& entry) const {
    // The reader takes whatever the factory and the tag note. A record of the lent bytes is
    // read where it is; one of `own` is copied, as `own` may go with the last kept record.
    if (entry.inOwn) {
        reader.Reset();
        reader.data.assign(own.data() + entry.offset, own.data() + entry.offset + entry.size);
    } else {
        reader.Share(lent, lent->bytes.subspan(entry.offset, entry.size));
    }
    // Reading uses the list's header, so version-dependent fields parse as they did when the movie
    // was read.
    reader.header = header;
    // Entries marked raw become raw tags. The others are made as the original read was: raw when
    // the list was filled by scanning.
    return reader.ReadRecord(reader, entry.raw ? CZR_SwfReader::Making::kRaw
                                               : CZR_SwfReader::MakingOf(scan));
}

// The entry counts as kept from here on, and KeepFrom later decides which buffer it lives in.
void CZR_SwfTagList::KeepRecord(std::uint64_t offset, std::uint32_t size, bool raw) {
    Entry& entry = entries.emplace_back();
    entry.offset = static_cast<std::uint32_t>(offset);
    entry.size = size;
    entry.raw = raw;
    ++kept;
}

// For example, a record read with a 6-byte header and a length of 10, whose tag writes a short
// header, is noted with size 12. Since 12 is not 2+10 against its long header, and 12-10 is not 6,
// it is copied into `own` behind a 2-byte header.
void CZR_SwfTagList::KeepFrom(CZR_SwfReader& source, bool scanned) {
    header = source.header;
    scan = scanned;
    own.clear();
    const std::span<const std::uint8_t> data = source.Bytes();
    bool refers = false;
    for (Entry& entry : entries) {
        if (entry.size == 0) {
            continue;
        }
        const auto record = data.subspan(entry.offset);
        const CZR_SwfRecordHead head = ParseRecordHead(record);
        // The tag writes exactly the bytes it was read from, so the entry can refer to the
        // reader's data where it lies.
        if (head.headerSize + head.length == entry.size) {
            refers = true;
            continue;
        }
        // The record as its tag writes it: the body read, its header in the other form.
        const std::size_t at = own.size();
        AppendRecordHead(own, head.code, head.length, entry.size - head.length == 6);
        const auto body = record.subspan(head.headerSize, head.length);
        own.insert(own.end(), body.begin(), body.end());
        entry.offset = static_cast<std::uint32_t>(at);
        entry.inOwn = true;
    }
    // `own` is kept as long as the list holds kept records, so its spare capacity is released.
    own.shrink_to_fit();
    // The data is borrowed from the reader only when some record refers to it.
    if (refers) {
        lent = source.LendData();
    }
}

} // namespace swftk
