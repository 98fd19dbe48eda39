/*
 * Keeps one absolute moment and a time zone, and caches the calendar fields of that moment in that
 * zone. Each method that changes the moment calls Recompute, so the getters always read fields of
 * the current moment; the zone is set at construction and never changed afterwards. Also holds a
 * byte-replacing helper for C strings.
 */
#include "foundation/ZR_DateTime.h"

#include "platform/system/TimeZone.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kMonthAbbrevs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Copies as much of `text` as fits and always ends the buffer with a NUL.
void copyTerminated(char* buffer, int size, const char* text) {
    if (!buffer || size <= 0) {
        return;
    }
    // Keeps one byte for the NUL: with size 4, "January" becomes "Jan".
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

} // namespace

CZR_DateTime::CZR_DateTime() : zone(zr::platform::TimeZone::System()) {
    SetNow();
}

void CZR_DateTime::SetNow() {
    time = zr::platform::AbsoluteTimeNow();
    Recompute();
}

void CZR_DateTime::SetUTCDateTime(const UTCDateTime* utc) {
    if (!utc) {
        return;
    }
    time = zr::platform::AbsoluteTimeFromUTCDateTime(*utc);
    Recompute();
}

void CZR_DateTime::Assign(const CZR_DateTime& other) {
    time = other.time;
    // The zone is not copied, so the same moment may give different fields here.
    Recompute();
}

int32_t CZR_DateTime::GetWeekOfYear() const {
    return zr::platform::WeekOfYear(time, *zone);
}

void CZR_DateTime::GetMonthName(char* buffer, int size) const {
    // The 1-based month indexes the 0-based name table.
    if (month >= 1 && month <= 12) {
        copyTerminated(buffer, size, kMonthNames[month - 1]);
    }
}

void CZR_DateTime::GetMonthAbbrev(char* buffer, int size) const {
    if (month >= 1 && month <= 12) {
        copyTerminated(buffer, size, kMonthAbbrevs[month - 1]);
    }
}

void CZR_DateTime::Recompute() {
    date = zr::platform::GregorianDateOf(time, *zone);
    month = date.month;
    day = date.day;
    year = date.year;
    hour = date.hour;
    minute = date.minute;
    // Fractional seconds are dropped, e.g. 59.9 becomes 59.
    second = static_cast<int>(date.second);
}

void ZR_StrReplaceChar(char* text, char from, char to) {
    if (!text) {
        return;
    }
    for (; *text != '\0'; ++text) {
        if (*text == from) {
            *text = to;
        }
    }
}
