/*
 * Records each control's position and size when it is added, then on Resize moves or stretches
 * only the axes its four flags select, always starting from that recorded layout.
 */
#include "ui/ZR_ControlAnchors.h"

bool CZR_ControlAnchors::Add(CZR_Control* control, bool moveX, bool moveY, bool sizeX, bool sizeY) {
    if (!control)
        return false;
    auto entry = std::make_unique<Entry>();
    entry->control = control;
    (void)control->GetPosition(&entry->x, &entry->y);
    (void)control->GetSize(&entry->width, &entry->height);
    entry->moveX = moveX;
    entry->moveY = moveY;
    entry->sizeX = sizeX;
    entry->sizeY = sizeY;
    entries.push_back(std::move(entry));
    return true;
}

void CZR_ControlAnchors::Resize(int dx, int dy) {
    for (const auto& e : entries) {
        (void)e->control->Move(e->x + (e->moveX ? dx : 0), e->y + (e->moveY ? dy : 0));
        if (e->sizeX || e->sizeY)
            (void)e->control->SetSize(e->width + (e->sizeX ? dx : 0),
                                      e->height + (e->sizeY ? dy : 0));
        (void)e->control->Redraw();
    }
}

void CZR_ControlAnchors::Clear() {
    entries.clear();
}
