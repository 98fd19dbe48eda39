/*
 * Holds the process-wide power and volume backends, each an owned pointer that starts empty and is
 * swapped out by its setter. The getters return a raw pointer that stays valid only until the next
 * call to the matching setter.
 */
#include "platform/system/SystemControl.h"

namespace zr::platform {
namespace {

std::unique_ptr<PowerBackend>& powerBackend() {
    static std::unique_ptr<PowerBackend> backend;
    return backend;
}

std::unique_ptr<VolumeBackend>& volumeBackend() {
    static std::unique_ptr<VolumeBackend> backend;
    return backend;
}

} // namespace

void SetPowerBackend(std::unique_ptr<PowerBackend> backend) {
    powerBackend() = std::move(backend);
}

PowerBackend* GetPowerBackend() {
    return powerBackend().get();
}

void SetVolumeBackend(std::unique_ptr<VolumeBackend> backend) {
    volumeBackend() = std::move(backend);
}

VolumeBackend* GetVolumeBackend() {
    return volumeBackend().get();
}

} // namespace zr::platform
