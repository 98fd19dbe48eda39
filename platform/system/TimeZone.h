#pragma once

// Time zones: the offset from UTC at any moment, from the system's zone database (compiled
// zone files) or from a rule text in the TZ variable's format ("EST5EDT,M3.2.0,M11.1.0").

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zr::platform {

class TimeZone {
public:
    // The zone the TZ variable names, else the system's configured zone (/etc/localtime), else
    // UTC. The result is kept while TZ keeps its value.
    static std::shared_ptr<const TimeZone> System();
    static std::shared_ptr<const TimeZone> UTC();
    // A zone of the database by name ("Europe/Paris"); null when unknown.
    static std::shared_ptr<const TimeZone> Named(std::string_view name);
    // A zone from the bytes of a compiled zone file; null when they are malformed.
    static std::shared_ptr<const TimeZone> FromZoneFile(std::string_view bytes);
    // A zone from a rule text; null when it is malformed.
    static std::shared_ptr<const TimeZone> FromRule(std::string_view rule);

    // Seconds to add to UTC for local time at `unixSeconds` (seconds since 1970).
    int32_t OffsetAt(int64_t unixSeconds) const;

    // A rule text's content: standard offset, and daylight saving time with the dates and
    // local times at which it starts and ends.
    struct RuleDate {
        enum class Kind { Julian, ZeroBasedDay, MonthWeekDay } kind = Kind::MonthWeekDay;
        int32_t day = 0; // Julian 1 to 365 (no leap day), or 0 to 365
        int32_t month = 0, week = 0, weekday = 0;
        int32_t time = 7200; // seconds after local midnight, may be negative or past 24 h
    };
    struct Rule {
        int32_t standardOffset = 0; // seconds east of UTC
        bool hasDaylight = false;
        int32_t daylightOffset = 0;
        RuleDate start, end;
        int32_t OffsetAt(int64_t unixSeconds) const;
    };

    TimeZone(std::vector<int64_t> transitions, std::vector<int32_t> offsets, int32_t initialOffset,
             std::optional<Rule> rule);

private:
    std::vector<int64_t> transitions_; // ascending
    std::vector<int32_t> offsets_;     // in force from the matching transition on
    int32_t initialOffset_;            // before the first transition
    std::optional<Rule> rule_;         // after the last transition
};

} // namespace zr::platform
