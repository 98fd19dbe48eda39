#include "platform/system/MediaEject.h"

#include "platform/system/Spawn.h"

namespace zr::platform {
namespace {

std::unique_ptr<EjectBackend>& Installed() {
    static std::unique_ptr<EjectBackend> backend;
    return backend;
}

class DesktopEject : public EjectBackend {
public:
    bool PressEjectKey() override {
        using namespace std::chrono_literals;
        // "-T" closes an open tray and opens a closed one, as the key does.
        return RunProgram({"eject", "-T"}, 10s).Succeeded();
    }
};

} // namespace

void SetEjectBackend(std::unique_ptr<EjectBackend> backend) {
    Installed() = std::move(backend);
}

EjectBackend* GetEjectBackend() {
    return Installed().get();
}

bool PressEjectKey() {
    EjectBackend* backend = GetEjectBackend();
    return backend && backend->PressEjectKey();
}

std::unique_ptr<EjectBackend> MakeDesktopEjectBackend() {
    return std::make_unique<DesktopEject>();
}

} // namespace zr::platform
