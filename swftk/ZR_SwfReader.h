#pragma once

#include "swftk/ZR_SwfHeader.h"
#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfTagList.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CZR_Path;

namespace swftk {

class CZR_SwfBitBuffer;

// Reasons of a failed open, kept in lastError.
enum : int {
    kSwfErrorOpen = 1,   // the file does not open
    kSwfErrorNotSwf = 2, // not an uncompressed movie, or its header does not fit the data
    kSwfErrorNoMemory = 3,
};

// Holds a whole movie in memory and offers the primitive reads every record uses. Reads past
// the end of the data give zeros; positions never move before the start.
//
// Loading stops at the end of the data: a movie whose length field claims more than the file or
// block holds opens with the bytes present (reads beyond them give zeros), and nothing is ever
// allocated on the word of the length field. Only a header that does not fit the bytes present
// fails. A compressed file is inflated in memory up to its declared length.
//
// The tags read belong to the list `tags`. Whoever takes tags over (a sprite taking the tags of
// its nested reader) moves them out of GetTagList(); the reader never frees a tag it no longer
// holds. What is still in the list is freed by DeleteTags (true), by the next open (Reset) or
// with the reader. While the reader has noted no damage, each tag that writes back the bytes it
// was read from (its record header perhaps in the other form; the record at most
// kSwfKeptRecordMax bytes, or of any size for a code kept raw, a tag that says it writes the
// body back unread or a shape, morph shape or font, which outgrow their records) stays bytes in the
// list until it is asked for. Those bytes are the reader's data, shared with the list: the data
// must not be changed in place while the list keeps records of it; a new open, Reset or the
// reader's end hands them over to the list instead of freeing them. Whatever the damage, a
// record its tag did not read exactly (short, past its end, or noting damage) stays its bytes in
// the list too and is made a raw tag when asked for, so that writing the list loses none of it.
class CZR_SwfReader {
public:
    CZR_SwfReader();
    virtual ~CZR_SwfReader();
    CZR_SwfReader(const CZR_SwfReader&) = delete;
    CZR_SwfReader& operator=(const CZR_SwfReader&) = delete;

    virtual void Close();
    virtual void Reset();
    [[nodiscard]] virtual bool LoadFromBuffer(CZR_SwfBitBuffer& buffer);
    // lengthOverride 0: load the length the header declares.
    [[nodiscard]] virtual bool Open(const CZR_Path& path, bool checkSignature,
                                    std::uint32_t lengthOverride, bool readTags);
    [[nodiscard]] virtual bool OpenAndReadTags(const CZR_Path& path);
    // A compressed block fails: memory is never expanded. The bytes are copied into `data`.
    [[nodiscard]] virtual bool OpenMemory(const std::uint8_t* bytes, std::size_t size,
                                          bool checkSignature, std::uint32_t lengthOverride,
                                          bool readTags);
    // As OpenMemory, but the movie's bytes are read where they are, never copied: the reader,
    // and the tags and lists that keep parts of them, share the block, which must not change
    // while any of them holds it. `data` stays empty; Bytes() gives what is read.
    [[nodiscard]] bool OpenShared(std::shared_ptr<const std::vector<std::uint8_t>> movie,
                                  bool checkSignature, std::uint32_t lengthOverride, bool readTags);
    virtual void DeleteTags(bool deleteThem);
    // Width and height of the frame, twips.
    virtual void GetFrameSize(std::int32_t& width, std::int32_t& height) const;
    virtual void Seek(std::uint64_t offset);
    virtual void SeekRelative(std::int64_t offset);
    virtual void AlignByte();
    // count is taken as an unsigned 16-bit number; signed fields are sign-extended.
    virtual std::int32_t ReadBits(int count, bool signedField);
    virtual std::uint8_t PeekByte();
    virtual std::uint8_t ReadUI8();
    virtual std::uint16_t ReadUI16();
    virtual std::uint32_t ReadUI32();
    virtual void ReadString(std::string& out, std::uint32_t fixedLength, bool checkPaths);
    // Appends up to count bytes (fewer at the end of the data); the number appended.
    virtual std::uint64_t ReadBytes(std::vector<std::uint8_t>& out, std::uint64_t count);

    // Reads bytes [from, to) of source where they are, sharing them as OpenShared does; `data`
    // stays empty.
    void ShareRange(CZR_SwfReader& source, std::uint64_t from, std::uint64_t to);
    // The bytes being read: `data`, or the block of a movie opened shared.
    std::span<const std::uint8_t> Bytes() const {
        return sharedOwner ? shared : std::span<const std::uint8_t>(data);
    }
    // What keeps Bytes() alive without the reader when they are a shared block; null while the
    // reader reads its own `data`.
    const std::shared_ptr<const void>& SharedOwner() const { return sharedOwner; }
    // The data, for tag lists and kept records to refer to; it stays theirs when the reader
    // lets it go.
    std::shared_ptr<const CZR_SwfLentBytes> LendData();

    using TagList = CZR_SwfTagList;
    TagList& GetTagList() { return tags; }
    // The header with its stored length and frame count, then every tag; the buffer's size.
    std::int64_t WriteTo(CZR_SwfBitBuffer& buffer);
    std::int32_t GetFrameWidth() const;
    std::int32_t GetFrameHeight() const;

    // A new tag of the class that belongs to the code (a raw tag for codes without one); notes
    // the code's flags and frames in this reader.
    std::unique_ptr<CZR_SwfTag> CreateTag(std::uint16_t tagCode, std::uint32_t length);
    // One record at the current position; the reader ends at the record's declared end.
    std::unique_ptr<CZR_SwfTag> ReadTag();
    // Reads from source (this reader when null) until End or until `frames` ShowFrames (0: End).
    // Another source's damage is this reader's too, the long lists it leaves unwalked walked
    // before the call returns; so is a path from the root named in what this call read.
    void ReadTags(CZR_SwfReader* source, int frames);
    void ReadAllTags() { ReadTags(nullptr, 0); }
    // Every record raw except SetBackgroundColor and FrameLabel; no flags, no frames.
    void ScanTags();

    std::uint16_t frameCount = 0;
    TagList tags;
    std::vector<std::uint8_t> data;
    std::fstream stream;
    std::uint64_t position = 0;
    CZR_SwfHeader header;
    std::uint8_t bitPosition = 0;
    int lastError = 0;
    bool wasCompressed = false;
    bool hasPrivateTag999 = false;
    bool isProtected = false;
    bool hasDebugger = false;
    bool hasSound = false;
    // Sticky until Reset: a read ran out of data, or a tag record ran past its declared length
    // or past the data, as noted while reading; Damaged() adds the long action lists left
    // unwalked. Tells damaged data apart from zeros.
    mutable bool damageNoted = false;
    std::uint32_t currentTagLength = 0;

    // Whether a string of an action record read from the movie, its sprites included, names a
    // path from the root: it starts with "/" or, five characters or longer, with "_root" in any
    // letter case. Lists read whole have their strings looked at only on the first ask, which
    // is why reading a script-heavy movie does not walk its scripts twice. Although const, the
    // first ask settles those lists and so writes the reader: it is no safe concurrent read, and
    // a reader shared between threads needs its callers to hold one lock around it as around
    // any other call.
    [[nodiscard]] bool usesAbsolutePaths() const;
    // The action list of bytes [from, to) of the data, read whole, is looked at when
    // usesAbsolutePaths is asked; a GotoFrame2 in it learns tagEnd (0: none).
    void DeferPathCheck(std::uint64_t from, std::uint64_t to, std::uint64_t tagEnd);
    // Whether the data read is damaged: what reading noted, and whether an action list left
    // unwalked at read runs past its body, as reading its records would note. The first ask
    // walks those lists, settling the reader as usesAbsolutePaths does.
    [[nodiscard]] bool Damaged() const;
    // The action list of bytes [from, to) of the data, a tag's whole body, was kept unwalked:
    // Damaged walks it, and usesAbsolutePaths looks at its strings.
    void DeferListWalk(std::uint64_t from, std::uint64_t to, std::uint64_t tagEnd);
    // Takes the path facts and unwalked lists of the reader of a sprite, which shares a part of
    // this one's data.
    void TakePathFacts(CZR_SwfReader& nested);
    std::size_t DeferredPathChecksForTesting() const { return deferredPaths.size(); }

protected:
    // Loads the movie after its signature: the length field, then the declared bytes or as many
    // of them as the source still holds (`available`). A source in memory gives `inMemory`, the
    // bytes from its length field on, which are then copied once, straight into the data.
    using ByteSource = std::function<bool(std::uint8_t* into, std::uint64_t count)>;
    [[nodiscard]] bool LoadMovie(const ByteSource& source, std::uint64_t available,
                                 std::uint32_t lengthOverride,
                                 const std::uint8_t* inMemory = nullptr);
    // Parses the header of the loaded data; fails when it does not fit.
    [[nodiscard]] bool ParseLoadedHeader(bool checkSignature);
    // Parses a header held in `size` bytes into `header` (whose version stays when there is no
    // signature); `used` is its size. False when it does not fit or the signature is wrong.
    [[nodiscard]] static bool ParseHeaderBytes(const std::uint8_t* bytes, std::size_t size,
                                               bool checkSignature, CZR_SwfHeader& header,
                                               std::uint64_t& used);
    // Resets the reader and opens path as its stream; size is the file's length.
    [[nodiscard]] bool OpenStream(const CZR_Path& path, std::uint64_t& size);
    enum class TagMode { None, All, Scan };
    [[nodiscard]] bool OpenFile(const CZR_Path& path, bool checkSignature,
                                std::uint32_t lengthOverride, TagMode mode);
    // Loads a compressed movie, its signature read, by inflating the rest of the stream;
    // `available` is what the file still holds.
    [[nodiscard]] bool LoadCompressed(std::uint32_t lengthOverride, std::uint64_t available);
    // Reads the tags of the movie just opened; tags that end before the data does, by more than
    // kSwfAfterEndAllowance, are damage (a header or length gone wrong sent the reading astray).
    void ReadTagsOf(TagMode mode);
    // How a record's tag is made: by the tag factory, as ScanTags makes it (every code raw but 9
    // and 43), or raw whatever its code.
    enum class Making { kFactory, kScan, kRaw };
    static Making MakingOf(bool scan) { return scan ? Making::kScan : Making::kFactory; }
    // Reads one record from source.
    std::unique_ptr<CZR_SwfTag> ReadRecord(CZR_SwfReader& source, Making making);
    // Reads a record header from source and makes its tag, its length noted in both readers.
    std::unique_ptr<CZR_SwfTag> ReadRecordHead(CZR_SwfReader& source, Making making);
    // Reads the body of the record whose header was just read; source ends at its declared end.
    // A read that runs past the record or the data, or stops short of a record the tag's layout
    // fills, is damage. True when the tag read exactly its record and noted no damage: only then
    // does it stand for the record's bytes.
    bool ReadRecordBody(CZR_SwfReader& source, CZR_SwfTag& tag);
    // Hands lent data over to the lists that hold it; the reader's data is then empty.
    void TakeBackData();
    // Resets the reader, which then reads `bytes`, kept alive by owner.
    void Share(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes);
    // Reads records from source into `tags` until End or `frames` ShowFrames (0: End).
    void FillTags(CZR_SwfReader& source, bool scan, int frames);
    // Reads one record from source into `tags`, kept as bytes when it may be; its code.
    int ReadIntoList(CZR_SwfReader& source, bool scan, CZR_SwfBitBuffer& trial);
    // Whether an action list noted for the path check, from the first-th on, names a path from
    // the root.
    [[nodiscard]] bool ListsNameAbsolutePath(std::size_t first) const;
    // Applies the path check of ReadString and drops a final NUL.
    void FinishString(std::string& out, bool checkPaths);

    // An action list whose strings are not looked at yet, and the data's size when it was read
    // (a string runs to the end of the data).
    struct DeferredList {
        std::uint64_t from;
        std::uint64_t to;
        std::uint64_t limit;
        std::uint64_t tagEnd;
    };
    // Asking settles the lists; the answer is what reading their records would have noted.
    mutable std::vector<DeferredList> deferredPaths;
    mutable std::vector<DeferredList> unwalkedLists;
    mutable bool absolutePaths = false;
    std::shared_ptr<CZR_SwfLentBytes> lentData;
    // A movie opened shared: its block and the part of it that is read.
    std::shared_ptr<const void> sharedOwner;
    std::span<const std::uint8_t> shared;

    friend class CZR_SwfTagList;
};

// The largest record a tag list keeps as bytes, but for tags that outgrow their records. A
// larger tag costs little more than its own size as an object, while the trial write that would
// let the list keep it costs about twice that for a moment.
inline constexpr std::uint32_t kSwfKeptRecordMax = 16 * 1024;

// Bytes a movie may hold after its End tag: the zero byte the movie builder closes it with.
// Other writers end at the End tag; more is a header or record length gone wrong.
inline constexpr std::uint64_t kSwfAfterEndAllowance = 1;

// The longest movie header: signature, version and length, a RECT of 31-bit fields, rate, count.
inline constexpr std::size_t kSwfMaxHeaderSize = 8 + 17 + 4;

// A string that names a path from the root: it starts with "/", or with "_root" in any letter
// case.
bool NamesAbsolutePath(std::string_view text);

// Bytes of a movie header (signature to frame count) given the first byte of its RECT.
std::uint64_t SwfHeaderSize(std::uint8_t rectFirstByte, bool withSignature);

} // namespace swftk
