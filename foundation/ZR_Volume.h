#pragma once

// The mounted volumes with their names and sizes, selected by their 1-based index in the order
// the platform lists them, and the media eject key.

#include <cstdint>
#include <string>
#include <vector>

class CZR_Volume {
public:
    static int GetCount();
    // 1, 2, ... for each mounted volume.
    static std::vector<int> ListIndexes();

    // False, and the selection kept, when there is no such volume.
    bool SelectByIndex(int index);
    // The first volume whose name equals the text exactly; the empty text selects the first.
    bool SelectByName(const char* name);
    // The volume whose file system has that reference number (ZR_FSRefGetVolume of an item on
    // it); false, and the selection kept, when no mounted volume has it.
    bool SelectByRefNum(int16_t refNum);
    int GetIndex() const { return index; }

    // "" when no volume is selected or it is gone.
    std::string GetName() const;
    // Either pointer may be null; false when the sizes cannot be read.
    bool GetSizeBytes(uint64_t* total, uint64_t* free) const;
    // Whole kilobytes (bytes shifted right by 10).
    bool GetSizeKB(uint64_t* total, uint64_t* free) const;
    // Whole kilobytes divided by 1024 and by 1048576.
    bool GetSizeMB(double* total, double* free) const;
    bool GetSizeGB(double* total, double* free) const;
    // Total and free bytes of the volume with that reference number.
    static bool GetSizesOf(int16_t refNum, uint64_t* total, uint64_t* free);

private:
    int index = 0; // 0: none selected
};

// Both press the eject key (the system opens or closes the tray) and answer true.
bool ZR_OpenCDTray();
bool ZR_CloseCDTray();
