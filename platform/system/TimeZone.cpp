/*
 * Computes UTC offsets for a time zone from a table of transition times, a POSIX-style rule text,
 * or both. Zones come from compiled TZif files (FromZoneFile, reached through Named or a path),
 * from rule texts (FromRule), or from the TZ variable through System, which caches its zone until
 * TZ changes. OffsetAt finds the table entry by binary search and hands times past the last
 * transition, or all times when there is no table, to the rule. Zones are immutable and shared
 * through shared_ptr<const TimeZone>.
 */
#include "platform/system/TimeZone.h"

#include "platform/system/Calendar.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zr::platform {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Compiled zone files are a few kilobytes; anything far larger is not one.
constexpr off_t kMaxZoneFileSize = 1 << 20;

// Rounds toward negative infinity: floorDiv(-1, 86400) is -1, so a second before 1970 falls on the
// previous day.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// ---- Rule texts ----

class RuleParser {
public:
    explicit RuleParser(std::string_view text) : text_(text) {}

    std::optional<TimeZone::Rule> parse() {
        TimeZone::Rule rule;
        int32_t west = 0;
        // Rule texts count offsets west of Greenwich as positive, so "EST5" gives west = 18000 and
        // a standard offset of -18000.
        if (!name() || !offset(west, 24)) {
            return std::nullopt;
        }
        rule.standardOffset = -west;
        if (atEnd()) {
            return rule;
        }
        if (!name()) {
            return std::nullopt;
        }
        rule.hasDaylight = true;
        // Without an explicit daylight offset, daylight time is one hour ahead of standard time.
        rule.daylightOffset = rule.standardOffset + 3600;
        if (!atEnd() && peek() != ',') {
            if (!offset(west, 24)) {
                return std::nullopt;
            }
            rule.daylightOffset = -west;
        }
        if (atEnd()) {
            // Without dates, the rule of the United States since 2007.
            rule.start = {TimeZone::RuleDate::Kind::MonthWeekDay, 0, 3, 2, 0, 7200};
            rule.end = {TimeZone::RuleDate::Kind::MonthWeekDay, 0, 11, 1, 0, 7200};
            return rule;
        }
        // Anything left after the end date makes the whole text invalid.
        if (!take(',') || !date(rule.start) || !take(',') || !date(rule.end) || !atEnd()) {
            return std::nullopt;
        }
        return rule;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        ++pos_;
        return true;
    }
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A zone abbreviation: three or more letters, or "<...>" with letters, digits and signs.
    bool name() {
        size_t length = 0;
        if (take('<')) {
            while (isAlpha(peek()) || isDigit(peek()) || peek() == '+' || peek() == '-') {
                ++pos_;
                ++length;
            }
            // Quoted names allow digits and signs, e.g. "<+0330>", and need at least three
            // characters and the closing '>'.
            return length >= 3 && take('>');
        }
        while (isAlpha(peek())) {
            ++pos_;
            ++length;
        }
        return length >= 3;
    }

    bool number(int32_t& out, int32_t max, size_t maxDigits) {
        size_t digits = 0;
        out = 0;
        // At most maxDigits digits are taken, so the value cannot overflow int32; a following
        // extra digit makes a later step fail instead.
        while (isDigit(peek()) && digits < maxDigits) {
            out = out * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        return digits > 0 && out <= max;
    }

    // [+-]hh[:mm[:ss]] in seconds.
    bool offset(int32_t& out, int32_t maxHours) {
        const bool negative = take('-');
        if (!negative) {
            take('+');
        }
        int32_t hours = 0, minutes = 0, seconds = 0;
        if (!number(hours, maxHours, 3)) {
            return false;
        }
        // Minutes and seconds are optional, but a ':' must be followed by a valid two-digit field.
        if (take(':') && (!number(minutes, 59, 2) || (take(':') && !number(seconds, 59, 2)))) {
            return false;
        }
        out = hours * 3600 + minutes * 60 + seconds;
        if (negative) {
            out = -out;
        }
        return true;
    }

    bool date(TimeZone::RuleDate& out) {
        using Kind = TimeZone::RuleDate::Kind;
        bool ok = false;
        if (take('J')) {
            out.kind = Kind::Julian;
            // Julian days run from 1 to 365 and never count 29 February.
            ok = number(out.day, 365, 3) && out.day >= 1;
        } else if (take('M')) {
            out.kind = Kind::MonthWeekDay;
            ok = number(out.month, 12, 2) && out.month >= 1 && take('.') &&
                 number(out.week, 5, 1) && out.week >= 1 && take('.') && number(out.weekday, 6, 1);
        } else {
            out.kind = Kind::ZeroBasedDay;
            ok = number(out.day, 365, 3);
        }
        // The switch time defaults to 02:00 local and may range up to 167 hours either way.
        out.time = 7200;
        if (ok && take('/')) {
            ok = offset(out.time, 167);
        }
        return ok;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Local seconds since 1970 at which `date` falls in `year`.
int64_t ruleMoment(const TimeZone::RuleDate& date, int64_t year) {
    using Kind = TimeZone::RuleDate::Kind;
    int64_t days = 0;
    switch (date.kind) {
    case Kind::Julian:
        // Skipping 29 February means days from 60 on move one later in leap years: J60 is always 1
        // March.
        days = DaysFromCivil(year, 1, 1) + date.day - 1 + (IsLeapYear(year) && date.day >= 60);
        break;
    case Kind::ZeroBasedDay:
        days = DaysFromCivil(year, 1, 1) + date.day;
        break;
    case Kind::MonthWeekDay: {
        const auto month = static_cast<unsigned>(date.month);
        const int64_t first = DaysFromCivil(year, month, 1);
        const auto weekdayOfFirst = static_cast<int32_t>(WeekdayFromDays(first));
        // The week's first matching weekday in WeekdayFromDays's numbering, plus whole weeks; week
        // 5 means the last, e.g. 3 + 28 = 31 drops to 24 in a 30-day month.
        int32_t day = 1 + (date.weekday - weekdayOfFirst + 7) % 7 + (date.week - 1) * 7;
        while (day > static_cast<int32_t>(DaysInMonth(year, month))) {
            day -= 7;
        }
        days = first + day - 1;
        break;
    }
    }
    // The result is local time, and the time part may exceed a day.
    return days * kSecondsPerDay + date.time;
}

// ---- Compiled zone files ----

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    size_t remaining() const { return bytes_.size() - pos_; }
    // Every read checks the remaining length first, so a short file fails cleanly instead of
    // reading past its end.
    bool skip(uint64_t count) {
        if (count > remaining()) {
            return false;
        }
        pos_ += static_cast<size_t>(count);
        return true;
    }
    bool bytes(size_t count, std::string_view& out) {
        if (count > remaining()) {
            return false;
        }
        out = bytes_.substr(pos_, count);
        pos_ += count;
        return true;
    }
    bool u8(uint8_t& out) {
        std::string_view b;
        if (!bytes(1, b)) {
            return false;
        }
        out = static_cast<uint8_t>(b[0]);
        return true;
    }
    bool bigEndian(size_t width, uint64_t& out) {
        std::string_view b;
        if (!bytes(width, b)) {
            return false;
        }
        out = 0;
        for (char c : b) {
            out = (out << 8) | static_cast<unsigned char>(c);
        }
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

struct ZoneHeader {
    uint8_t version = 0;
    uint64_t utCount = 0, stdCount = 0, leapCount = 0, timeCount = 0, typeCount = 0, charCount = 0;

    // The data block's size for 4- or 8-byte times, from the counts only; with 32-bit counts the
    // sum cannot overflow uint64.
    uint64_t blockSize(uint64_t timeSize) const {
        return timeCount * timeSize + timeCount + typeCount * 6 + charCount +
               leapCount * (timeSize + 4) + stdCount + utCount;
    }
};

bool readHeader(ByteReader& in, ZoneHeader& header) {
    std::string_view magic;
    // After the magic comes a version byte and 15 reserved bytes, then six big-endian 32-bit
    // counts in the order below.
    if (!in.bytes(4, magic) || magic != "TZif" || !in.u8(header.version) || !in.skip(15)) {
        return false;
    }
    uint64_t* counts[] = {&header.utCount,   &header.stdCount,  &header.leapCount,
                          &header.timeCount, &header.typeCount, &header.charCount};
    for (uint64_t* count : counts) {
        if (!in.bigEndian(4, *count)) {
            return false;
        }
    }
    // A file without any local time type is refused, since the first type supplies the offset
    // before all transitions.
    return header.typeCount > 0;
}

struct ZoneData {
    std::vector<int64_t> transitions;
    std::vector<int32_t> offsets;
    int32_t initialOffset = 0;
};

std::optional<ZoneData> readBlock(ByteReader& in, const ZoneHeader& header, size_t timeSize) {
    // Checking the total size first means no vector is sized from counts the file cannot back.
    if (header.blockSize(timeSize) > in.remaining()) {
        return std::nullopt;
    }
    ZoneData data;
    data.transitions.reserve(header.timeCount);
    for (uint64_t i = 0; i < header.timeCount; ++i) {
        uint64_t raw = 0;
        if (!in.bigEndian(timeSize, raw)) {
            return std::nullopt;
        }
        // 32-bit times are signed, so they are sign-extended before widening.
        const int64_t at =
            timeSize == 4 ? int64_t{static_cast<int32_t>(raw)} : static_cast<int64_t>(raw);
        // Transitions must rise strictly because OffsetAt searches them with upper_bound.
        if (!data.transitions.empty() && at <= data.transitions.back()) {
            return std::nullopt;
        }
        data.transitions.push_back(at);
    }
    std::vector<uint8_t> indexes(header.timeCount);
    for (auto& index : indexes) {
        // Each transition's type index must name an existing type.
        if (!in.u8(index) || index >= header.typeCount) {
            return std::nullopt;
        }
    }
    std::vector<int32_t> typeOffsets(header.typeCount);
    for (auto& offset : typeOffsets) {
        uint64_t raw = 0;
        // Each type is six bytes: a signed 32-bit UT offset, then two bytes skipped here.
        if (!in.bigEndian(4, raw) || !in.skip(2)) {
            return std::nullopt;
        }
        offset = static_cast<int32_t>(static_cast<uint32_t>(raw));
        if (offset == std::numeric_limits<int32_t>::min()) {
            return std::nullopt;
        }
    }
    // Abbreviations, leap-second records and the standard/UT indicators are skipped unread.
    const uint64_t rest =
        header.charCount + header.leapCount * (timeSize + 4) + header.stdCount + header.utCount;
    if (!in.skip(rest)) {
        return std::nullopt;
    }
    data.initialOffset = typeOffsets[0];
    data.offsets.reserve(indexes.size());
    for (uint8_t index : indexes) {
        data.offsets.push_back(typeOffsets[index]);
    }
    return data;
}

// The rule line after the 64-bit block: "\n<rule>\n", possibly empty.
std::optional<TimeZone::Rule> readFooter(ByteReader& in) {
    std::string_view rest;
    if (!in.bytes(in.remaining(), rest) || rest.size() < 2 || rest[0] != '\n') {
        return std::nullopt;
    }
    const auto end = rest.find('\n', 1);
    // An empty rule line, "\n\n", gives no rule.
    if (end == std::string_view::npos || end == 1) {
        return std::nullopt;
    }
    return RuleParser(rest.substr(1, end - 1)).parse();
}

std::optional<std::string> readZoneFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    struct stat info {};
    // Only regular files up to 1 MiB are read; a short read fails rather than yielding a partial
    // file.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxZoneFileSize) {
        std::string buffer(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got = read(fd, buffer.data() + done, buffer.size() - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        if (done == buffer.size()) {
            bytes = std::move(buffer);
        }
    }
    close(fd);
    return bytes;
}

std::shared_ptr<const TimeZone> loadZoneFile(const std::string& path) {
    const auto bytes = readZoneFile(path);
    return bytes ? TimeZone::FromZoneFile(*bytes) : nullptr;
}

// A database name is relative and stays inside the database folder.
bool isZoneName(std::string_view name) {
    // For example, "America/New_York" passes, while "../etc/passwd", "a//b", a trailing '/' and
    // names with spaces fail.
    if (name.empty() || name.size() > 255 || name.front() == '/') {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        const auto end = std::min(name.find('/', start), name.size());
        const auto part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        for (char c : part) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+' ||
                                 c == '.';
            if (!allowed) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::shared_ptr<const TimeZone> zoneFromVariable(const char* variable) {
    // With TZ unset, the system's /etc/localtime is used, else UTC.
    if (!variable) {
        auto zone = loadZoneFile("/etc/localtime");
        return zone ? zone : TimeZone::UTC();
    }
    std::string_view spec(variable);
    // A leading ':' is dropped, and an empty remainder means UTC.
    if (!spec.empty() && spec.front() == ':') {
        spec.remove_prefix(1);
    }
    if (spec.empty()) {
        return TimeZone::UTC();
    }
    std::shared_ptr<const TimeZone> zone;
    if (spec.front() == '/') {
        zone = loadZoneFile(std::string(spec));
    } else {
        // A relative name is tried as a database zone first, then as a rule text; anything
        // unusable ends as UTC.
        zone = TimeZone::Named(spec);
        if (!zone) {
            zone = TimeZone::FromRule(spec);
        }
    }
    return zone ? zone : TimeZone::UTC();
}

} // namespace

TimeZone::TimeZone(std::vector<int64_t> transitions, std::vector<int32_t> offsets,
                   int32_t initialOffset, std::optional<Rule> rule)
    : transitions_(std::move(transitions)), offsets_(std::move(offsets)),
      initialOffset_(initialOffset), rule_(rule) {}

std::shared_ptr<const TimeZone> TimeZone::System() {
    static std::mutex lock;
    static std::optional<std::string> cachedVariable;
    static std::shared_ptr<const TimeZone> cached;

    // TZ is read outside the lock; the zone is rebuilt on the first call and whenever TZ's value,
    // or whether it is set at all, differs from the cached one.
    const char* variable = std::getenv("TZ");
    std::optional<std::string> current;
    if (variable) {
        current = variable;
    }
    std::lock_guard guard(lock);
    if (!cached || current != cachedVariable) {
        cached = zoneFromVariable(variable);
        cachedVariable = std::move(current);
    }
    return cached;
}

std::shared_ptr<const TimeZone> TimeZone::UTC() {
    static const auto utc = std::make_shared<const TimeZone>(
        std::vector<int64_t>{}, std::vector<int32_t>{}, 0, std::nullopt);
    return utc;
}

std::shared_ptr<const TimeZone> TimeZone::Named(std::string_view name) {
    if (!isZoneName(name)) {
        return nullptr;
    }
    const char* folder = std::getenv("TZDIR");
    std::string path = folder && *folder ? folder : "/usr/share/zoneinfo";
    path += '/';
    path += name;
    return loadZoneFile(path);
}

std::shared_ptr<const TimeZone> TimeZone::FromZoneFile(std::string_view bytes) {
    ByteReader in(bytes);
    ZoneHeader header;
    if (!readHeader(in, header)) {
        return nullptr;
    }
    // Version 1 files carry only the 32-bit block and no rule line.
    if (header.version == 0) {
        auto data = readBlock(in, header, 4);
        if (!data) {
            return nullptr;
        }
        return std::make_shared<const TimeZone>(std::move(data->transitions),
                                                std::move(data->offsets), data->initialOffset,
                                                std::nullopt);
    }
    // Version 2 and later repeat the data with 64-bit times and add the rule line.
    if (!in.skip(header.blockSize(4)) || !readHeader(in, header)) {
        return nullptr;
    }
    auto data = readBlock(in, header, 8);
    if (!data) {
        return nullptr;
    }
    // A missing or unparsable rule line still yields a zone, just without a rule.
    auto rule = readFooter(in);
    return std::make_shared<const TimeZone>(std::move(data->transitions), std::move(data->offsets),
                                            data->initialOffset, rule);
}

std::shared_ptr<const TimeZone> TimeZone::FromRule(std::string_view rule) {
    auto parsed = RuleParser(rule).parse();
    if (!parsed) {
        return nullptr;
    }
    // With no table, the initial offset is the rule's standard offset, though OffsetAt asks the
    // rule itself.
    return std::make_shared<const TimeZone>(std::vector<int64_t>{}, std::vector<int32_t>{},
                                            parsed->standardOffset, parsed);
}

int32_t TimeZone::OffsetAt(int64_t unixSeconds) const {
    if (transitions_.empty()) {
        return rule_ ? rule_->OffsetAt(unixSeconds) : initialOffset_;
    }
    // upper_bound gives the first transition after the time: with transitions {100, 200}, 150 uses
    // offsets_[0] and 200 uses offsets_[1].
    const auto next = std::upper_bound(transitions_.begin(), transitions_.end(), unixSeconds);
    if (next == transitions_.begin()) {
        return initialOffset_;
    }
    // Exactly at the last transition the table still answers; only later times go to the rule.
    if (next == transitions_.end() && rule_ && unixSeconds > transitions_.back()) {
        return rule_->OffsetAt(unixSeconds);
    }
    return offsets_[static_cast<size_t>(next - transitions_.begin() - 1)];
}

int32_t TimeZone::Rule::OffsetAt(int64_t unixSeconds) const {
    if (!hasDaylight) {
        return standardOffset;
    }
    // The year is taken from local standard time, so a moment just after midnight UTC on 1 January
    // can still belong to the previous local year.
    const int64_t year = CivilFromDays(floorDiv(unixSeconds + standardOffset, kSecondsPerDay)).year;
    // The start is given in standard time and the end in daylight time, so each subtracts the
    // offset in force just before it.
    const int64_t starts = ruleMoment(start, year) - standardOffset;
    const int64_t ends = ruleMoment(end, year) - daylightOffset;
    // When the start falls after the end in the year, as in the southern hemisphere, daylight time
    // is everything outside the span from end to start.
    const bool daylight = starts < ends ? (unixSeconds >= starts && unixSeconds < ends)
                                        : !(unixSeconds >= ends && unixSeconds < starts);
    return daylight ? daylightOffset : standardOffset;
}

} // namespace zr::platform
