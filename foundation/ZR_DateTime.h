#pragma once

// One moment with a time zone and the calendar fields of that moment in that zone, recomputed
// whenever the moment changes.

#include "platform/system/Calendar.h"

#include <memory>

namespace zr::platform {
class TimeZone;
}

class CZR_DateTime {
public:
    // The current moment in the system's time zone.
    CZR_DateTime();

    void SetNow();
    // From the file system's date form; a null date changes nothing.
    void SetUTCDateTime(const UTCDateTime* utc);
    // Takes the other's moment and shows it in this object's own zone.
    void Assign(const CZR_DateTime& other);

    int GetMonth() const { return month; } // 1 to 12
    int GetDay() const { return day; }     // 1 to 31
    int GetYear() const { return year; }
    int GetHour() const { return hour; }     // 0 to 23
    int GetMinute() const { return minute; } // 0 to 59
    int GetSecond() const { return second; } // whole seconds, 0 to 59
    int GetYear2() const { return year % 100; }
    // The ISO 8601 week of the year, 1 to 53.
    int32_t GetWeekOfYear() const;

    // The English month name ("January") or its abbreviation ("Jan"), cut to fit and always
    // NUL-terminated; the buffer is left alone for a month outside 1 to 12.
    void GetMonthName(char* buffer, int size) const;
    void GetMonthAbbrev(char* buffer, int size) const;

private:
    void Recompute();

    CFAbsoluteTime time = 0;
    std::shared_ptr<const zr::platform::TimeZone> zone;
    CFGregorianDate date{};
    int month = 0;
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Replaces every byte `from` of the NUL-terminated text by `to`.
void ZR_StrReplaceChar(char* text, char from, char to);
