/*
 * Install always removes the handler held before, so a holder never keeps two; Remove skips a
 * reference the toolbox no longer reports valid and clears the stored one either way.
 */
#pragma once

// Owns one installed event handler and removes it when it goes.

#include "platform/toolbox/Events.h"

class ZR_HandlerHolder {
public:
    ZR_HandlerHolder() = default;
    ~ZR_HandlerHolder() { Remove(); }
    ZR_HandlerHolder(const ZR_HandlerHolder&) = delete;
    ZR_HandlerHolder& operator=(const ZR_HandlerHolder&) = delete;

    [[nodiscard]] bool Install(zr::tb::EventTargetRef target, zr::tb::EventHandlerFunction fn,
                               std::span<const zr::tb::EventTypeSpec> types) {
        Remove();
        return zr::tb::InstallEventHandler(target, std::move(fn), types, &ref) == zr::tb::noErr;
    }
    void Remove() {
        if (ref && zr::tb::IsValidEventHandler(ref))
            (void)zr::tb::RemoveEventHandler(ref);
        ref = zr::tb::EventHandlerRef();
    }
    // Looks only at the stored reference, not at whether the toolbox still knows it.
    bool IsInstalled() const { return bool(ref); }

private:
    zr::tb::EventHandlerRef ref;
};
