/*
 * Keeps one local-time snapshot for the whole module and formats it. The uTime constructor reads
 * the clock and replaces the snapshot under snapshotLock; the accessors and Format each work on a
 * copy taken under the same lock. Separate accessor calls may therefore see different snapshots if
 * another uTime is constructed between them. Format puts the milliseconds into the pattern through
 * SubstituteToken and leaves the rest to strftime.
 */
#include "uTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace QX_KEL {

namespace {

// valid stays false until the first uTime is constructed, which is how Format tells a real time
// from zeros. The month counts from 1, while dayOfYear counts from 0.
struct Snapshot {
    bool valid = false;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 0;
    int dayOfYear = 0;
};

// The module-wide snapshot, written and read as a unit.
std::mutex snapshotLock;
Snapshot snapshot;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Counts from 0 as tm_yday does: 1 March is 0 + 60 = 60 in a leap year and 59 otherwise. The clamp
// keeps a month outside 1 to 12 from indexing past the tables.
int DayOfYear(int year, int month, int day)
{
    static const int kCommon[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static const int kLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    const int* daysBefore = IsLeapYear(year) ? kLeap : kCommon;
    return day - 1 + daysBefore[std::clamp(month, 1, 12) - 1];
}

Snapshot ReadSnapshot()
{
    std::lock_guard<std::mutex> guard(snapshotLock);
    return snapshot;
}

// Copies text into the buffer, cut to the capacity and terminated.
void CopyBounded(char* buffer, std::size_t capacity, const char* text)
{
    const std::size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

uTime::uTime()
{
    const Platform::LocalTime now = Platform::LocalTimeNow();
    Snapshot taken;
    taken.valid = true;
    taken.year = now.year;
    taken.month = now.month;
    taken.day = now.day;
    taken.hour = now.hour;
    taken.minute = now.minute;
    taken.second = now.second;
    taken.millisecond = now.millisecond;
    taken.weekday = now.weekday;
    taken.dayOfYear = DayOfYear(now.year, now.month, now.day);
    // Locked only for the assignment, so a reader sees either the old fields or the new ones, not
    // a mix.
    std::lock_guard<std::mutex> guard(snapshotLock);
    snapshot = taken;
}

uTime::~uTime() = default;

int uTime::GetDay()
{
    return ReadSnapshot().day;
}

int uTime::GetMonth()
{
    return ReadSnapshot().month;
}

int uTime::GetYear()
{
    return ReadSnapshot().year;
}

char* uTime::Format(char* buffer, int capacity, const char* pattern)
{
    if (buffer == nullptr || capacity <= 0) {
        return nullptr;
    }
    const std::size_t size = static_cast<std::size_t>(capacity);
    const Snapshot taken = ReadSnapshot();
    if (!taken.valid) {
        CopyBounded(buffer, size, "Invalid time");
        return buffer;
    }
    // The millisecond tokens are replaced before strftime sees the pattern.
    std::vector<char> scratch(std::max<std::size_t>(size + 1, 10));
    CopyBounded(scratch.data(), size, pattern != nullptr ? pattern : "");
    char millisecond[16];
    std::snprintf(millisecond, sizeof(millisecond), "%03d", taken.millisecond);
    // At 7 ms "%S.%s" becomes "%S.007", and "%#s" becomes "7".
    SubstituteToken(scratch.data(), size, "%s", millisecond);
    std::snprintf(millisecond, sizeof(millisecond), "%d", taken.millisecond);
    SubstituteToken(scratch.data(), size, "%#s", millisecond);

    std::tm broken{};
    // tm counts years from 1900 and months from 0, so March 2024 is 124 and 2.
    broken.tm_year = taken.year - 1900;
    broken.tm_mon = taken.month - 1;
    broken.tm_mday = taken.day;
    broken.tm_hour = taken.hour;
    broken.tm_min = taken.minute;
    broken.tm_sec = taken.second;
    broken.tm_wday = taken.weekday;
    broken.tm_yday = taken.dayOfYear;
    broken.tm_isdst = 0;
    // strftime returns 0 when the result does not fit and leaves the buffer unspecified; an empty
    // result also gives 0.
    if (std::strftime(buffer, size, scratch.data(), &broken) == 0) {
        buffer[0] = '\0';
    }
    return buffer;
}

int uTime::SubstituteToken(char* buffer, std::size_t capacity, const char* token, const char* replacement)
{
    if (buffer == nullptr || token == nullptr || replacement == nullptr || *token == '\0') {
        return 0;
    }
    // Overlapping occurrences count: each search starts one past the last match.
    int count = 0;
    for (const char* found = std::strstr(buffer, token); found != nullptr; found = std::strstr(found + 1, token)) {
        ++count;
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t textLength = std::strlen(buffer);
    const std::size_t tokenLength = std::strlen(token);
    const std::size_t replacementLength = std::strlen(replacement);
    // Signed, since a replacement may be shorter than its token. "%S.%s" with "007" for "%s" grows
    // from 5 to 5 + 1 * (3 - 2) = 6 and needs a capacity of 7 with the terminator.
    const long long grownLength = static_cast<long long>(textLength) +
                                  static_cast<long long>(count) * (static_cast<long long>(replacementLength) -
                                                                   static_cast<long long>(tokenLength));
    if (grownLength + 1 > static_cast<long long>(capacity)) {
        return 0;
    }
    // Built aside because the searches still read the buffer; it is written back in one copy,
    // terminator included.
    std::string result;
    result.reserve(static_cast<std::size_t>(grownLength));
    const char* rest = buffer;
    for (const char* found = std::strstr(rest, token); found != nullptr; found = std::strstr(rest, token)) {
        result.append(rest, found);
        result.append(replacement, replacementLength);
        rest = found + tokenLength;
    }
    result.append(rest);
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return count;
}

}  // namespace QX_KEL
