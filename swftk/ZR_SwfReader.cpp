/*
 * Reads an SWF movie from bytes held either in the reader's own vector or in a block kept alive by
 * a shared owner; every read goes through Bytes(). OpenMemory copies a movie and OpenShared views
 * one; each checks the signature, clamps the data to the declared length, parses the header and
 * then reads tags if asked. Reads never fail: past the end they give zeros and set damageNoted, so
 * callers ask Damaged afterwards. Action lists are checked lazily: their ranges are queued and
 * walked only by Damaged or usesAbsolutePaths, and a nested reader hands its queue over through
 * TakePathFacts. LendData and TakeBackData let other readers keep viewing this one's bytes after
 * it resets or is destroyed.
 */
#include "swftk/ZR_SwfReader.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfDoAction.h"
#include "swftk/ZR_SwfObj.h"

#include <algorithm>
#include <cstring>

namespace swftk {

namespace {

std::int32_t SignExtend(std::uint32_t value, int count, bool signedField) {
    // Example: the 3 bits 110 read signed have the top bit set, so the value becomes ...11111110,
    // that is -2; a 32-bit field needs no extension, as the cast already reads the top bit as the
    // sign.
    if (signedField && count > 0 && count < 32 && ((value >> (count - 1)) & 1u) != 0) {
        value |= ~0u << count;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::uint64_t SwfHeaderSize(std::uint8_t rectFirstByte, bool withSignature) {
    // The top 5 bits of the rect's first byte give each coordinate's bit width.
    const std::uint64_t bits = rectFirstByte >> 3;
    // The rect takes 5 + 4 * bits bits rounded up to bytes, and frame rate and count take 4 more;
    // example: first byte 0x78 gives 15 bits, 72 / 8 = 9 rect bytes, and 8 + 9 + 4 = 21 with the
    // signature.
    return (withSignature ? 8 : 4) + (4 * bits + 12) / 8 + 4;
}

CZR_SwfReader::CZR_SwfReader() {
    Reset();
}

CZR_SwfReader::~CZR_SwfReader() {
    // Hands the buffer over to any reader still viewing it before the data goes away.
    TakeBackData();
    if (stream.is_open()) {
        stream.close();
    }
}

void CZR_SwfReader::Close() {
    if (stream.is_open()) {
        stream.close();
    }
}

std::shared_ptr<const CZR_SwfLentBytes> CZR_SwfReader::LendData() {
    // Made once and reused until TakeBackData, so all borrowers share one holder; it views the
    // current bytes and keeps the shared owner alive when this reader is itself viewing a shared
    // block.
    if (!lentData) {
        lentData = std::make_shared<CZR_SwfLentBytes>();
        lentData->bytes = Bytes();
        lentData->owner = sharedOwner;
    }
    return lentData;
}

void CZR_SwfReader::TakeBackData() {
    // Moving the vector keeps its block, so the lent view stays valid.
    if (lentData && lentData.use_count() > 1 && !lentData->owner) {
        lentData->own = std::move(data);
        data = {};
    }
    // Dropped either way, so the next LendData views the data current at that time.
    lentData.reset();
}

void CZR_SwfReader::Reset() {
    TakeBackData();
    // Reset leaves the header, lastError and the open stream as they are.
    data.clear();
    sharedOwner.reset();
    shared = {};
    tags.clear();
    position = 0;
    bitPosition = 0;
    frameCount = 0;
    wasCompressed = false;
    hasPrivateTag999 = false;
    isProtected = false;
    hasDebugger = false;
    hasSound = false;
    absolutePaths = false;
    deferredPaths.clear();
    unwalkedLists.clear();
    damageNoted = false;
}

bool CZR_SwfReader::LoadFromBuffer(CZR_SwfBitBuffer& buffer) {
    Reset();
    // Copies without parsing a header; position starts at 0, so reads begin at the buffer's first
    // byte.
    data = buffer.GetData();
    return true;
}

bool CZR_SwfReader::LoadMovie(const ByteSource& source, std::uint64_t available,
                              std::uint32_t lengthOverride, const std::uint8_t* inMemory) {
    std::uint8_t lengthBytes[4];
    // Fewer than 4 bytes, or a failing source, means there is no length field and so no movie.
    if (available < 4 || !source(lengthBytes, 4)) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    available -= 4;
    // Kept in the data so the header parser finds the length where the header puts it.
    data.insert(data.end(), lengthBytes, lengthBytes + 4);
    const std::uint32_t length =
        std::uint32_t(lengthBytes[0]) | std::uint32_t(lengthBytes[1]) << 8 |
        std::uint32_t(lengthBytes[2]) << 16 | std::uint32_t(lengthBytes[3]) << 24;
    // The count runs from the signature: 8 bytes are taken once the length is read. Loading
    // stops at the end of the source, whatever the length field claims.
    const std::uint64_t target = lengthOverride != 0 ? lengthOverride : length;
    // Example: a declared length of 1000 with 600 bytes left loads 600; a length of 8 or less
    // loads nothing past the length field.
    const std::uint64_t more = std::min(target > 8 ? target - 8 : 0, available);
    const std::size_t start = data.size();
    if (inMemory != nullptr) {
        data.reserve(start + more);
        // inMemory points at the length field, so the copy skips its 4 bytes, and the source is
        // not called.
        data.insert(data.end(), inMemory + 4, inMemory + 4 + more);
        return true;
    }
    // Sized first so the source fills the bytes in place; a count of 0 skips the call.
    data.resize(start + more);
    if (more != 0 && !source(data.data() + start, more)) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    return true;
}

bool CZR_SwfReader::ParseLoadedHeader(bool checkSignature) {
    const std::size_t rectAt = checkSignature ? 8 : 4;
    const std::span<const std::uint8_t> bytes = Bytes();
    // The first rect byte fixes the full header size, so the header is whole before ReadFrom runs.
    if (bytes.size() <= rectAt || bytes.size() < SwfHeaderSize(bytes[rectAt], checkSignature)) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    position = 0;
    bitPosition = 0;
    // ParseHeaderBytes reports the position after this read as the bytes the header used.
    if (header.ReadFrom(*this, checkSignature) == 0) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    return true;
}

bool CZR_SwfReader::ParseHeaderBytes(const std::uint8_t* bytes, std::size_t size,
                                     bool checkSignature, CZR_SwfHeader& header,
                                     std::uint64_t& used) {
    CZR_SwfReader reader;
    reader.data.assign(bytes, bytes + size);
    // The caller's header is copied in first and written back only on success, so a failure leaves
    // it unchanged.
    reader.header = header;
    if (!reader.ParseLoadedHeader(checkSignature)) {
        return false;
    }
    header = reader.header;
    used = reader.position;
    return true;
}

bool CZR_SwfReader::OpenMemory(const std::uint8_t* bytes, std::size_t size, bool checkSignature,
                               std::uint32_t lengthOverride, bool readTags) {
    Reset();
    if (bytes == nullptr) {
        // A null pointer is read as empty input, which then fails the checks below.
        size = 0;
    }
    std::size_t offset = 0;
    if (checkSignature) {
        // A 'C' first byte sets wasCompressed and then fails the 'F' check, so the call returns
        // false with the flag telling a compressed movie apart from other input.
        if (size > 0 && bytes[0] == 'C') {
            wasCompressed = true;
        }
        // Only the 3 signature letters are checked; the 4th byte is copied into the data with
        // them.
        if (size < 4 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S') {
            lastError = kSwfErrorNotSwf;
            return false;
        }
        data.assign(bytes, bytes + 4);
        offset = 4;
    }
    // The source copies with no bound of its own; LoadMovie asks for at most the `size - offset`
    // bytes it is told are available.
    auto source = [&](std::uint8_t* into, std::uint64_t count) {
        std::memcpy(into, bytes + offset, count);
        offset += count;
        return true;
    };
    const std::uint8_t* inMemory = bytes != nullptr ? bytes + offset : nullptr;
    if (!LoadMovie(source, size - offset, lengthOverride, inMemory) ||
        !ParseLoadedHeader(checkSignature)) {
        return false;
    }
    ReadTagsOf(readTags ? TagMode::All : TagMode::None);
    return true;
}

void CZR_SwfReader::Share(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes) {
    Reset();
    sharedOwner = std::move(owner);
    shared = bytes;
}

void CZR_SwfReader::ShareRange(CZR_SwfReader& source, std::uint64_t from, std::uint64_t to) {
    const std::span<const std::uint8_t> bytes = source.Bytes();
    // Example: from 100 and to 50 give an empty view at 50; the source's lent bytes keep the view
    // valid after the source is reset or destroyed.
    to = std::min<std::uint64_t>(to, bytes.size());
    from = std::min(from, to);
    Share(source.LendData(),
          bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

bool CZR_SwfReader::OpenShared(std::shared_ptr<const std::vector<std::uint8_t>> movie,
                               bool checkSignature, std::uint32_t lengthOverride, bool readTags) {
    Reset();
    // A null movie views nothing and fails the size check.
    const std::span<const std::uint8_t> bytes =
        movie ? std::span<const std::uint8_t>(*movie) : std::span<const std::uint8_t>();
    if (checkSignature && !bytes.empty() && bytes[0] == 'C') {
        wasCompressed = true;
    }
    const std::size_t lengthAt = checkSignature ? 4 : 0;
    // Without the signature, the length field must still be present at offset 0.
    if ((checkSignature &&
         (bytes.size() < 4 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S')) ||
        bytes.size() < lengthAt + 4) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    const std::uint8_t* length = bytes.data() + lengthAt;
    const std::uint32_t declared = std::uint32_t(length[0]) | std::uint32_t(length[1]) << 8 |
                                   std::uint32_t(length[2]) << 16 | std::uint32_t(length[3]) << 24;
    // As when copying: the length counts from the signature, and loading stops at the end of
    // the block whatever it claims.
    const std::uint64_t target = lengthOverride != 0 ? lengthOverride : declared;
    const std::uint64_t more =
        std::min<std::uint64_t>(target > 8 ? target - 8 : 0, bytes.size() - lengthAt - 4);
    // The view stops at the declared length even if the block is longer; it stays valid after the
    // shared_ptr moves, because the vector itself does not move.
    Share(std::move(movie), bytes.first(static_cast<std::size_t>(lengthAt + 4 + more)));
    if (!ParseLoadedHeader(checkSignature)) {
        return false;
    }
    ReadTagsOf(readTags ? TagMode::All : TagMode::None);
    return true;
}

void CZR_SwfReader::DeleteTags(bool deleteThem) {
    if (deleteThem) {
        tags.clear();
    }
}

void CZR_SwfReader::GetFrameSize(std::int32_t& width, std::int32_t& height) const {
    width = GetFrameWidth();
    height = GetFrameHeight();
}

std::int32_t CZR_SwfReader::GetFrameWidth() const {
    return header.GetWidthTwips();
}

std::int32_t CZR_SwfReader::GetFrameHeight() const {
    return header.GetHeightTwips();
}

void CZR_SwfReader::Seek(std::uint64_t offset) {
    // No bounds check: past the end, reads give zeros and note damage.
    position = offset;
    bitPosition = 0;
}

void CZR_SwfReader::SeekRelative(std::int64_t offset) {
    // A move before the start lands past the end, where reads give zeros.
    if (offset < 0 && std::uint64_t(0) - static_cast<std::uint64_t>(offset) > position) {
        Seek(std::max<std::uint64_t>(Bytes().size(), position));
        return;
    }
    Seek(position + static_cast<std::uint64_t>(offset));
}

void CZR_SwfReader::AlignByte() {
    // A partly read byte is skipped whole.
    if (bitPosition != 0) {
        ++position;
        bitPosition = 0;
    }
}

std::int32_t CZR_SwfReader::ReadBits(int count, bool signedField) {
    const std::span<const std::uint8_t> bytes = Bytes();
    // Only the low 16 bits of count are used, and when more than 32 bits are read the value keeps
    // the last 32.
    const int total = count & 0xFFFF;
    std::uint32_t value = 0;
    int left = total;
    while (left > 0) {
        // bitPosition may rest at 8 between calls, meaning the byte is used up; it is aligned only
        // when more bits are needed.
        if (bitPosition > 7) {
            AlignByte();
        }
        if (position >= bytes.size()) {
            damageNoted = true;
        }
        // Past the end, bits read as 0 and the position still moves, so later reads also stay past
        // the end.
        const std::uint32_t byte = position < bytes.size() ? bytes[position] : 0u;
        const int room = 8 - bitPosition;
        const int take = left < room ? left : room;
        // Bits come most significant first; example: byte 0xB4 at bit 0 gives 101 = 5 for a 3-bit
        // read, and the next 3 bits read signed give 101 = -3.
        const std::uint32_t bits = (byte >> (room - take)) & ((1u << take) - 1u);
        value = (value << take) | bits;
        bitPosition = static_cast<std::uint8_t>(bitPosition + take);
        left -= take;
    }
    return SignExtend(value, total, signedField);
}

std::uint8_t CZR_SwfReader::PeekByte() {
    const std::span<const std::uint8_t> bytes = Bytes();
    // A partly read byte is skipped, as the next aligned read would skip it.
    const std::uint64_t index = bitPosition != 0 ? position + 1 : position;
    return index < bytes.size() ? bytes[index] : 0;
}

std::uint8_t CZR_SwfReader::ReadUI8() {
    const std::span<const std::uint8_t> bytes = Bytes();
    AlignByte();
    // Past the end it returns 0 with damage noted and the position unchanged.
    if (position >= bytes.size()) {
        damageNoted = true;
        return 0;
    }
    return bytes[position++];
}

std::uint16_t CZR_SwfReader::ReadUI16() {
    const std::span<const std::uint8_t> bytes = Bytes();
    AlignByte();
    // The first test keeps `size - position` from underflowing; a single remaining byte is left
    // unconsumed.
    if (position >= bytes.size() || bytes.size() - position < 2) {
        damageNoted = true;
        return 0;
    }
    const std::uint16_t value =
        static_cast<std::uint16_t>(bytes[position] | bytes[position + 1] << 8);
    position += 2;
    return value;
}

std::uint32_t CZR_SwfReader::ReadUI32() {
    const std::span<const std::uint8_t> bytes = Bytes();
    AlignByte();
    if (position >= bytes.size() || bytes.size() - position < 4) {
        damageNoted = true;
        return 0;
    }
    const std::uint8_t* p = bytes.data() + position;
    position += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void CZR_SwfReader::ReadString(std::string& out, std::uint32_t fixedLength, bool checkPaths) {
    const std::span<const std::uint8_t> bytes = Bytes();
    out.clear();
    AlignByte();
    const std::uint64_t size = bytes.size();
    const std::uint64_t left = position < size ? size - position : 0;
    // With nothing left, `at` points at the data's start rather than past its end, and it is not
    // read.
    const char* at = reinterpret_cast<const char*>(bytes.data()) + (left != 0 ? position : 0);
    // A fixed length keeps embedded 0 bytes and, when short, takes what remains and notes damage.
    if (fixedLength != 0) {
        const std::uint64_t take = std::min<std::uint64_t>(fixedLength, left);
        damageNoted = damageNoted || take < fixedLength;
        if (take != 0) {
            out.assign(at, take);
            position += take;
        }
    } else if (left == 0) {
        damageNoted = true;
    } else {
        // Example: remaining bytes a, b, 0, c give "ab" and move the position by 3.
        const void* nul = std::memchr(at, 0, left);
        if (nul != nullptr) {
            const std::uint64_t length = static_cast<const char*>(nul) - at;
            out.assign(at, length);
            position += length + 1;
        } else {
            // Unterminated at the end of the data: the last byte is consumed, not kept.
            damageNoted = true;
            out.assign(at, left - 1);
            position += left;
        }
    }
    FinishString(out, checkPaths);
}

void CZR_SwfReader::FinishString(std::string& out, bool checkPaths) {
    // The path check sees the text before a trailing 0 is removed; only one trailing 0 byte is
    // dropped.
    if (checkPaths && NamesAbsolutePath(out)) {
        absolutePaths = true;
    }
    if (!out.empty() && out.back() == '\0') {
        out.pop_back();
    }
}

bool CZR_SwfReader::usesAbsolutePaths() const {
    // Const yet updates mutable state: the queued lists are walked once here, and not at all if
    // the flag is already set, then forgotten, so later calls rely on the flag.
    absolutePaths = absolutePaths || ListsNameAbsolutePath(0);
    deferredPaths.clear();
    return absolutePaths;
}

bool CZR_SwfReader::ListsNameAbsolutePath(std::size_t first) const {
    const std::span<const std::uint8_t> bytes = Bytes();
    for (std::size_t i = first; i < deferredPaths.size(); ++i) {
        const DeferredList& list = deferredPaths[i];
        // The data is the one the list was read from until Reset, which forgets the list.
        if (list.limit <= bytes.size() && list.to <= list.limit &&
            ActionListNamesAbsolutePath(bytes.first(list.limit), list.from, list.to, list.tagEnd)) {
            return true;
        }
    }
    return false;
}

void CZR_SwfReader::DeferPathCheck(std::uint64_t from, std::uint64_t to, std::uint64_t tagEnd) {
    // Once an absolute path is known, nothing more needs queuing; the current data size is
    // recorded as the limit.
    if (!absolutePaths) {
        deferredPaths.push_back({from, to, Bytes().size(), tagEnd});
    }
}

bool CZR_SwfReader::Damaged() const {
    const std::span<const std::uint8_t> bytes = Bytes();
    for (const DeferredList& list : unwalkedLists) {
        // The walks stop at the first list that runs past, and all queued lists are dropped either
        // way, so each list is walked at most once.
        if (damageNoted) {
            break;
        }
        // As with the path checks, Reset forgets the lists before the data changes.
        damageNoted = list.limit <= bytes.size() && list.to <= list.limit &&
                      ActionListRunsPast(bytes.first(list.limit), list.from, list.to, list.tagEnd);
    }
    unwalkedLists.clear();
    return damageNoted;
}

void CZR_SwfReader::DeferListWalk(std::uint64_t from, std::uint64_t to, std::uint64_t tagEnd) {
    // The list walk is queued only while no damage is known, while the path check below is queued
    // under its own test.
    if (!damageNoted) {
        unwalkedLists.push_back({from, to, Bytes().size(), tagEnd});
    }
    DeferPathCheck(from, to, tagEnd);
}

void CZR_SwfReader::TakePathFacts(CZR_SwfReader& nested) {
    // The sprite's data is a part of this one's: its lists move by where that part starts.
    const auto offset = static_cast<std::uint64_t>(nested.Bytes().data() - Bytes().data());
    const auto moveLists = [offset](std::vector<DeferredList>& from,
                                    std::vector<DeferredList>& to) {
        for (DeferredList list : from) {
            list.from += offset;
            list.to += offset;
            list.limit += offset;
            // A tagEnd of 0 stands for none and stays 0.
            list.tagEnd = list.tagEnd != 0 ? list.tagEnd + offset : 0;
            to.push_back(list);
        }
        from.clear();
    };
    // Lists this reader no longer needs are left in the nested reader.
    if (!damageNoted) {
        moveLists(nested.unwalkedLists, unwalkedLists);
    }
    absolutePaths = absolutePaths || nested.absolutePaths;
    if (!absolutePaths) {
        moveLists(nested.deferredPaths, deferredPaths);
    }
}

bool NamesAbsolutePath(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    if (text[0] == '/') {
        return true;
    }
    static constexpr std::string_view kRoot = "_root";
    if (text.size() < kRoot.size()) {
        return false;
    }
    // Example: "_ROOT.clip" and "/clip" name absolute paths, and so does "_rootless", since only
    // the prefix is compared; "_roo" does not, and only ASCII capitals are folded.
    for (std::size_t i = 0; i < kRoot.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kRoot[i]) {
            return false;
        }
    }
    return true;
}

std::uint64_t CZR_SwfReader::ReadBytes(std::vector<std::uint8_t>& out, std::uint64_t count) {
    const std::span<const std::uint8_t> bytes = Bytes();
    AlignByte();
    const std::uint64_t size = bytes.size();
    // Appends to `out` rather than replacing it; a short source appends what remains, notes damage
    // and returns that count.
    const std::uint64_t take = position < size ? std::min(count, size - position) : 0;
    damageNoted = damageNoted || take < count;
    if (take == 0) {
        return 0;
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position),
               bytes.begin() + static_cast<std::ptrdiff_t>(position + take));
    position += take;
    return take;
}

std::int64_t CZR_SwfReader::WriteTo(CZR_SwfBitBuffer& buffer) {
    // The movie read is what a movie written back mostly takes, less the large records the
    // buffer refers to; with room for records that come back a little longer (a header in its
    // long form), so that a few more bytes do not double the run.
    const std::size_t movie = Bytes().size();
    const std::size_t own = movie - std::min(movie, tags.SharedBytes());
    // Example: 1600 own bytes reserve room for 1600 + 100 + 256 more.
    buffer.Reserve(buffer.GetSize() + own + own / 16 + 256);
    header.Write(buffer);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        tags.Write(i, buffer);
    }
    // The buffer's whole byte count, including anything it held before the header.
    return static_cast<std::int64_t>(buffer.GetByteCount());
}

} // namespace swftk
