#pragma once

#include "swftk/ZR_SwfHeader.h"
#include "swftk/ZR_SwfObj.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace swftk {

class CZR_SwfBitBuffer;
class CZR_SwfReader;

// The header of a tag record: its code, the bytes of the header (2 or 6) and the body length.
struct CZR_SwfRecordHead {
    int code = 0;
    std::size_t headerSize = 0;
    std::uint32_t length = 0;
};

// The head of the record at the start of `record`; a head that does not fit gives headerSize 0.
CZR_SwfRecordHead ParseRecordHead(std::span<const std::uint8_t> record);

// A reader's data as tag lists refer to it: the reader's own bytes while it holds them; when the
// reader lets them go (a new open, Reset, its end) it moves them here, so the lists' records
// stay valid for as long as a list holds them. Of a movie opened shared, the shared block.
struct CZR_SwfLentBytes {
    std::span<const std::uint8_t> bytes;
    std::vector<std::uint8_t> own;
    std::shared_ptr<const void> owner;
};

// The tags of a movie or a sprite, used like a vector of owned tags. A list read from a movie
// keeps each tag that writes back the bytes it was read from (its record header perhaps in the
// other form) as the record it writes, and makes the tag only when it is first asked for (by
// index, iterator, front or back); until then it is written back as it would be. A kept record
// is the reader's own bytes, shared with the reader (CZR_SwfLentBytes), unless its header takes
// the other form: those few are copied into the list. Reading a movie so costs no object per tag
// and no copy of its records. Making a tag notes nothing in any reader nor in the id and depth
// ranges: reading the movie noted it all.
class CZR_SwfTagList {
    template <bool Const> class Iterator;

public:
    using value_type = std::unique_ptr<CZR_SwfTag>;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    CZR_SwfTagList() = default;
    CZR_SwfTagList(CZR_SwfTagList&& other) noexcept;
    CZR_SwfTagList& operator=(CZR_SwfTagList&& other) noexcept;
    CZR_SwfTagList(const CZR_SwfTagList&) = delete;
    CZR_SwfTagList& operator=(const CZR_SwfTagList&) = delete;

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    value_type& operator[](std::size_t i) { return Made(i); }
    const value_type& operator[](std::size_t i) const { return Made(i); }
    value_type& front() { return Made(0); }
    const value_type& front() const { return Made(0); }
    value_type& back() { return Made(entries.size() - 1); }
    const value_type& back() const { return Made(entries.size() - 1); }
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    void push_back(value_type tag);
    void pop_back();
    iterator insert(const_iterator at, value_type tag);
    iterator erase(const_iterator at);
    void clear();
    void reserve(std::size_t count) { entries.reserve(count); }

    // The code of tag i without making it; -1 for a null tag.
    int CodeAt(std::size_t i) const;
    // The whole record of tag i while it is kept as bytes; empty once it is made.
    std::span<const std::uint8_t> KeptRecord(std::size_t i) const;
    // Appends tag i: its kept bytes when the buffer writes at the version they were read at and
    // drops no tags, else the tag, made first. A null tag writes nothing.
    void Write(std::size_t i, CZR_SwfBitBuffer& buffer) const;
    // The bytes of the kept records that Write refers to in the buffer rather than copies.
    std::size_t SharedBytes() const;

    // Filling from a movie: KeepRecord notes a record of the data being read by its offset in
    // that data and the size of the record its tag writes, whose header may take the other form;
    // once reading is done, KeepFrom refers to the noted records in the reader's data, or copies
    // out those whose header its tag writes in the other form. The list is not used in between.
    // `scanned`: the records were read as raw tags. A record kept `raw` is made a raw tag whatever
    // its code: its tag did not read it whole.
    void KeepRecord(std::uint64_t offset, std::uint32_t size, bool raw = false);
    void KeepFrom(CZR_SwfReader& source, bool scanned);

private:
    struct Entry {
        value_type tag;
        // The record while the tag is kept, in `own` or else in the lent bytes; size 0 once it
        // is made.
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        bool inOwn = false;
        bool raw = false;
    };

    value_type& Made(std::size_t i) const;
    value_type MakeTag(const Entry& entry) const;
    value_type MakeWith(CZR_SwfReader& reader, const Entry& entry) const;
    void Forget(const Entry& entry) const;

    mutable std::vector<Entry> entries;
    mutable std::shared_ptr<const CZR_SwfLentBytes> lent;
    mutable std::vector<std::uint8_t> own;
    mutable std::size_t kept = 0;
    CZR_SwfHeader header;
    bool scan = false;
};

template <bool Const> class CZR_SwfTagList::Iterator {
    using List = std::conditional_t<Const, const CZR_SwfTagList, CZR_SwfTagList>;

public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = CZR_SwfTagList::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;

    Iterator() = default;
    Iterator(List* list, std::size_t index) : list(list), index(index) {}
    operator Iterator<true>() const requires(!Const) { return {list, index}; }

    std::size_t Index() const { return index; }
    reference operator*() const { return list->Made(index); }
    pointer operator->() const { return &list->Made(index); }
    reference operator[](difference_type n) const { return *(*this + n); }

    Iterator& operator++() {
        ++index;
        return *this;
    }
    Iterator operator++(int) {
        Iterator before = *this;
        ++index;
        return before;
    }
    Iterator& operator--() {
        --index;
        return *this;
    }
    Iterator operator--(int) {
        Iterator before = *this;
        --index;
        return before;
    }
    Iterator& operator+=(difference_type n) {
        index = static_cast<std::size_t>(static_cast<difference_type>(index) + n);
        return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator at, difference_type n) { return at += n; }
    friend Iterator operator+(difference_type n, Iterator at) { return at += n; }
    friend Iterator operator-(Iterator at, difference_type n) { return at -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
        return static_cast<difference_type>(a.index) - static_cast<difference_type>(b.index);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index == b.index; }
    friend std::strong_ordering operator<=>(const Iterator& a, const Iterator& b) {
        return a.index <=> b.index;
    }

private:
    List* list = nullptr;
    std::size_t index = 0;
};

inline CZR_SwfTagList::iterator CZR_SwfTagList::begin() {
    return {this, 0};
}
inline CZR_SwfTagList::iterator CZR_SwfTagList::end() {
    return {this, entries.size()};
}
inline CZR_SwfTagList::const_iterator CZR_SwfTagList::begin() const {
    return {this, 0};
}
inline CZR_SwfTagList::const_iterator CZR_SwfTagList::end() const {
    return {this, entries.size()};
}

} // namespace swftk
