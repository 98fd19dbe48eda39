#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace swftk {

// The records of a list (actions, shape records), with the interface of a vector of owned
// records. A list read from a movie may keep the bytes it was read from instead; its records
// are made from them, by the maker its owner gives, when they are first asked for. Until then
// the owner writes the bytes back as they were, so reading a movie and writing it back costs no
// object per record. Kept bytes always stand for at least one record.
template <class Record> class CZR_SwfRecordList {
public:
    using List = std::vector<std::unique_ptr<Record>>;
    using Iterator = typename List::iterator;
    using ConstIterator = typename List::const_iterator;
    // Appends the records the bytes hold to the list.
    using Maker = std::function<void(std::vector<std::uint8_t>& bytes, List& out)>;

    explicit CZR_SwfRecordList(Maker maker) : maker(std::move(maker)) {}
    CZR_SwfRecordList(const CZR_SwfRecordList&) = delete;
    CZR_SwfRecordList& operator=(const CZR_SwfRecordList&) = delete;
    CZR_SwfRecordList& operator=(List list) {
        Forget();
        records = std::move(list);
        return *this;
    }

    List& Records() {
        Make();
        return records;
    }
    const List& Records() const {
        Make();
        return records;
    }
    std::size_t size() const { return Records().size(); }
    bool empty() const { return !kept && records.empty(); }
    Iterator begin() { return Records().begin(); }
    Iterator end() { return Records().end(); }
    ConstIterator begin() const { return Records().begin(); }
    ConstIterator end() const { return Records().end(); }
    std::unique_ptr<Record>& operator[](std::size_t i) { return Records()[i]; }
    const std::unique_ptr<Record>& operator[](std::size_t i) const { return Records()[i]; }
    std::unique_ptr<Record>& at(std::size_t i) { return Records().at(i); }
    const std::unique_ptr<Record>& at(std::size_t i) const { return Records().at(i); }
    std::unique_ptr<Record>& back() { return Records().back(); }
    const std::unique_ptr<Record>& back() const { return Records().back(); }
    void push_back(std::unique_ptr<Record> record) { Records().push_back(std::move(record)); }
    void reserve(std::size_t count) { Records().reserve(count); }
    Iterator insert(ConstIterator at, std::unique_ptr<Record> record) {
        return Records().insert(at, std::move(record));
    }
    Iterator erase(ConstIterator at) { return Records().erase(at); }
    void clear() {
        Forget();
        records.clear();
    }

    // Replaces the records by a copy of the bytes that hold them.
    void KeepBytes(const std::uint8_t* from, std::size_t size) {
        Forget();
        records.clear();
        bytes.assign(from, from + size);
        kept = true;
    }
    // Replaces the records by the bytes that hold them where they lie; owner keeps them alive.
    void KeepShared(std::shared_ptr<const void> owner, std::span<const std::uint8_t> from) {
        Forget();
        records.clear();
        sharedOwner = std::move(owner);
        shared = from;
        kept = true;
    }
    // Keeps what other keeps: its copy copied, bytes held elsewhere shared. Nothing when other
    // keeps nothing.
    void KeepAsIn(const CZR_SwfRecordList& other) {
        if (other.sharedOwner) {
            KeepShared(other.sharedOwner, other.shared);
        } else if (other.kept) {
            KeepBytes(other.bytes.data(), other.bytes.size());
        }
    }
    // The copied kept bytes while no record was made from them; null otherwise.
    const std::vector<std::uint8_t>* KeptBytes() const {
        return kept && !sharedOwner ? &bytes : nullptr;
    }
    // The kept bytes, copied or not, while no record was made from them; empty otherwise.
    std::span<const std::uint8_t> KeptView() const {
        if (!kept) {
            return {};
        }
        return sharedOwner ? shared : std::span<const std::uint8_t>(bytes);
    }

private:
    void Forget() const {
        bytes = {};
        sharedOwner.reset();
        shared = {};
        kept = false;
    }
    void Make() const {
        if (!kept) {
            return;
        }
        std::vector<std::uint8_t> from =
            sharedOwner ? std::vector<std::uint8_t>(shared.begin(), shared.end())
                        : std::move(bytes);
        Forget();
        maker(from, records);
    }

    mutable List records;
    mutable std::vector<std::uint8_t> bytes;
    mutable std::shared_ptr<const void> sharedOwner;
    mutable std::span<const std::uint8_t> shared;
    mutable bool kept = false;
    Maker maker;
};

} // namespace swftk
