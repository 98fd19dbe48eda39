#pragma once

// Keeps controls in place as their window grows: each control is added once with its layout at
// that moment and which of its position and size follow the horizontal and vertical growth;
// Resize then lays every control out again from that recorded layout and the total growth. The
// list does not own the controls, which must outlive their entries.

#include "ui/ZR_Control.h"

#include <memory>
#include <vector>

class CZR_ControlAnchors {
public:
    struct Entry {
        CZR_Control* control = nullptr;
        int x = 0, y = 0;
        int width = 0, height = 0;
        bool moveX = false, moveY = false, sizeX = false, sizeY = false;
    };

    CZR_ControlAnchors() = default;
    ~CZR_ControlAnchors() { Clear(); }
    CZR_ControlAnchors(const CZR_ControlAnchors&) = delete;
    CZR_ControlAnchors& operator=(const CZR_ControlAnchors&) = delete;

    // False for a null control.
    bool Add(CZR_Control* control, bool moveX, bool moveY, bool sizeX, bool sizeY);
    // dx, dy: the growth since the controls were added.
    void Resize(int dx, int dy);
    void Clear();

    size_t Count() const { return entries.size(); }

private:
    std::vector<std::unique_ptr<Entry>> entries;
};
