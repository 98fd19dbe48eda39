#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace swftk {

// The bytes a list read from a movie keeps instead of its records: a copy, or a part of a block
// held elsewhere, kept alive by its owner.
class CZR_SwfKeptBytes {
public:
    // Keeps a copy.
    void Copy(const std::uint8_t* from, std::size_t size) {
        Forget();
        bytes.assign(from, from + size);
        kept = true;
    }
    // Keeps the bytes where they lie; owner keeps them alive.
    void Share(std::shared_ptr<const void> owner, std::span<const std::uint8_t> from) {
        Forget();
        sharedOwner = std::move(owner);
        shared = from;
        kept = true;
    }
    // Keeps what other keeps: its copy copied, bytes held elsewhere shared.
    void KeepAsIn(const CZR_SwfKeptBytes& other) {
        if (other.sharedOwner) {
            Share(other.sharedOwner, other.shared);
        } else if (other.kept) {
            Copy(other.bytes.data(), other.bytes.size());
        } else {
            Forget();
        }
    }
    void Forget() {
        bytes = {};
        sharedOwner.reset();
        shared = {};
        kept = false;
    }
    // The bytes, moved out when copied; nothing is kept after.
    std::vector<std::uint8_t> Take() {
        std::vector<std::uint8_t> out =
            sharedOwner ? std::vector<std::uint8_t>(shared.begin(), shared.end())
                        : std::move(bytes);
        Forget();
        return out;
    }

    bool Holds() const { return kept; }
    // The copy, null when nothing or a shared block is kept.
    const std::vector<std::uint8_t>* Copied() const {
        return kept && !sharedOwner ? &bytes : nullptr;
    }
    // The kept bytes, copied or not; empty when nothing is kept.
    std::span<const std::uint8_t> View() const {
        if (!kept) {
            return {};
        }
        return sharedOwner ? shared : std::span<const std::uint8_t>(bytes);
    }

private:
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const void> sharedOwner;
    std::span<const std::uint8_t> shared;
    bool kept = false;
};

} // namespace swftk
