#pragma once

// The "System." family: the machine's screen, sound output, memory, system version, processor,
// user and computer names and volumes, and requests to eject, change the screen depth or the
// output volume, restart, shut down, log out, sleep and launch applications and documents.

#include "runtime/ZR_ApiFamily.h"

// The main screen's pixel depth.
int ZR_GetScreenDepth();
// True when the main screen takes the depth (the display's own depth only).
bool ZR_SetScreenDepth(int unused, int depth);
// The screen size is the user's to choose: always false.
bool ZR_SetScreenSize(int width, int height);

class CZR_ApiSystem : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* OpenCDTray(const ZR_ApiArgs& args);
    char* CloseCDTray(const ZR_ApiArgs& args);
    char* GetScreenSize(const ZR_ApiArgs& args);
    char* GetScreenWidth(const ZR_ApiArgs& args);
    char* GetScreenHeight(const ZR_ApiArgs& args);
    char* GetScreenDepth(const ZR_ApiArgs& args);
    char* SetScreenDepth(const ZR_ApiArgs& args);
    char* GetOutputSoundVolume(const ZR_ApiArgs& args);
    char* SetOutputSoundVolume(const ZR_ApiArgs& args);
    char* Nothing(const ZR_ApiArgs& args);
    char* GetRAMSizeBytes(const ZR_ApiArgs& args);
    char* GetRAMSizeKBytes(const ZR_ApiArgs& args);
    char* GetRAMSizeMBytes(const ZR_ApiArgs& args);
    char* GetRAMSizeGBytes(const ZR_ApiArgs& args);
    char* GetOSVersionString(const ZR_ApiArgs& args);
    char* GetOSVersionNumber(const ZR_ApiArgs& args);
    char* GetCPUSpeedMhz(const ZR_ApiArgs& args);
    char* GetCPUSpeedGhz(const ZR_ApiArgs& args);
    char* True(const ZR_ApiArgs& args);
    char* False(const ZR_ApiArgs& args);
    char* GetUserName(const ZR_ApiArgs& args);
    char* GetComputerName(const ZR_ApiArgs& args);
    char* Restart(const ZR_ApiArgs& args);
    char* Shutdown(const ZR_ApiArgs& args);
    char* LogOff(const ZR_ApiArgs& args);
    char* Sleep(const ZR_ApiArgs& args);
    char* LaunchApplication(const ZR_ApiArgs& args);
    char* LaunchDocument(const ZR_ApiArgs& args);
    char* GetTotalSpaceBytes(const ZR_ApiArgs& args);
    char* GetTotalSpaceKBytes(const ZR_ApiArgs& args);
    char* GetTotalSpaceMBytes(const ZR_ApiArgs& args);
    char* GetTotalSpaceGBytes(const ZR_ApiArgs& args);
    char* GetFreeSpaceBytes(const ZR_ApiArgs& args);
    char* GetFreeSpaceKBytes(const ZR_ApiArgs& args);
    char* GetFreeSpaceMBytes(const ZR_ApiArgs& args);
    char* GetFreeSpaceGBytes(const ZR_ApiArgs& args);
    char* GetNumberOfVolumes(const ZR_ApiArgs& args);
    char* GetVolumes(const ZR_ApiArgs& args);
    char* GetVolumeName(const ZR_ApiArgs& args);
};
