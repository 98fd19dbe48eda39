#pragma once

// One vector of the parts given, in their order: a file's bytes put together from its pieces, or
// a command's arguments from groups of them.

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace zr::test {

template <class T> std::vector<T> Joined(std::initializer_list<std::vector<T>> parts) {
    std::size_t size = 0;
    for (const std::vector<T>& part : parts) {
        size += part.size();
    }
    std::vector<T> all;
    all.reserve(size);
    for (const std::vector<T>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace zr::test
