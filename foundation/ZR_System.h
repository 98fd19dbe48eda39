#pragma once

// What system the programs run on, and requests to the system: version tests and texts,
// machine and user names, processor clock, memory size, restart, shut down, sleep, log out
// and the output volume. Nothing is cached: every call asks the platform again.

#include "platform/system/Gestalt.h"

#include <cstdint>

using AEEventID = uint32_t;

// The system version word: decimal digits packed four bits each, 0xMmRB (0x1049 is 10.4.9);
// 0 when it cannot be read.
int32_t ZR_GetSystemVersion();
int32_t ZR_GetOSVersion();
bool ZR_IsMacOSX();
bool ZR_RunningOnMacOSX();
// False also when the version cannot be read.
bool ZR_IsClassicMacOS();
bool ZR_HasQuartzExtreme();
bool ZR_HasCarbonLib();
int32_t ZR_GetCarbonLibVersion();
int32_t ZR_GetColorPickerVersion();
bool ZR_IsMacintosh();
bool ZR_IsWindows();
bool ZR_IsLinux();

// "10.4.9" (or "9.2.2" for a version below 10) into the buffer; false, buffer untouched, when
// the version cannot be read.
bool ZR_GetOSVersionString(char* buffer, int size);

// The machine's and the user's (full) names in the framework's encoding for NUL-terminated
// strings. False when there is no name (buffer untouched), and false with an empty text when
// the name does not fit or convert.
bool ZR_GetComputerName(char* buffer, int size);
bool ZR_GetUserName(char* buffer, int size);

int32_t ZR_GetCPUSpeedMHz();
double ZR_GetCPUSpeedGHz();
// Physical memory in bytes; 64 bits wide, since memory outgrew 32 bits long ago.
int64_t ZR_GetRAMSize();
int32_t ZR_GetRAMSizeMB();
int32_t ZR_GetRAMSizeMegabytes();
double ZR_GetRAMSizeGB();

// Hands the system the request named by a system event: 'rest' restart, 'shut' shut down,
// 'slep' sleep, 'rlgo' log out. noErr when the system accepted it.
OSErr ZR_SendSystemEvent(AEEventID id);
bool ZR_Restart();
bool ZR_ShutDown();
bool ZR_Sleep();
bool ZR_LogOut();

// The default output device's volume from 0 to 1: both front channels are set; the louder one
// is answered, 1.0 when it cannot be read.
bool ZR_SetOutputVolume(double volume);
double ZR_GetOutputVolume();

bool ZR_InitToolbox();
bool ZR_TermToolbox();
