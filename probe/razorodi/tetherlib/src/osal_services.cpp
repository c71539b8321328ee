// Time, sleeping, the process id, bounded text helpers and library loading
// with the layer's three messages.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "osal.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"

namespace TetherLib {

namespace {

// Days from 1 January 1601 to that date of the proleptic Gregorian
// calendar.
int64_t DaysSince1601(int year, int month, int day)
{
    // Counted from 1 March so that the leap day ends a year.
    const int64_t shiftedYear = year - (month <= 2 ? 1 : 0);
    const int64_t era = (shiftedYear >= 0 ? shiftedYear : shiftedYear - 399) / 400;
    const int64_t yearOfEra = shiftedYear - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    constexpr int64_t kDaysFrom0000To1601 = 584694;  // 1 March 0000 to 1 January 1601
    return era * 146097 + dayOfEra - kDaysFrom0000To1601;
}

}  // namespace

uint64_t OSALGetTime(uint64_t* time)
{
    const Platform::LocalTime now = Platform::LocalTimeNow();
    const int64_t seconds = DaysSince1601(now.year, now.month, now.day) * 86400 + now.hour * 3600 +
                            now.minute * 60 + now.second;
    const uint64_t fileTime = static_cast<uint64_t>(seconds) * 10000000u + now.millisecond * 10000u;
    const uint64_t value = fileTime * 10u;
    if (time != nullptr) {
        *time = value;
    }
    return value;
}

void OSALSleepMs(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t OSALGetPID()
{
    return Platform::CurrentProcessId();
}

int32_t OSALStrnCpy(char* destination, uint32_t size, const char* source)
{
    if (destination == nullptr || size == 0) {
        return 0;
    }
    uint32_t length = 0;
    while (source != nullptr && length + 1 < size && source[length] != '\0') {
        destination[length] = source[length];
        ++length;
    }
    destination[length] = '\0';
    return 0;
}

int32_t OSALStrnCmp(const char* a, const char* b, uint32_t count)
{
    if (a == nullptr || b == nullptr) {
        return (a != nullptr) - (b != nullptr);
    }
    return std::strncmp(a, b, count);
}

void OSALToUpper(char* text, uint32_t count)
{
    for (uint32_t index = 0; text != nullptr && index < count && text[index] != '\0'; ++index) {
        text[index] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[index])));
    }
}

int32_t OSALvsnprintf(char* buffer, uint32_t size, const char* format, va_list arguments)
{
    if (buffer == nullptr || size == 0 || format == nullptr) {
        return -1;
    }
    const int length = std::vsnprintf(buffer, size, format, arguments);
    return length >= 0 && static_cast<uint32_t>(length) < size ? length : -1;
}

void* OSALDLoad(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    void* module = Platform::OpenLibrary(name);
    if (module == nullptr) {
        std::fprintf(stderr, "Failed to load dynamic library: '%s'\n", name);
    }
    return module;
}

int32_t OSALDFree(void* module)
{
    if (!Platform::CloseLibrary(module)) {
        std::fputs("Error while unloading dynamic library", stderr);
    }
    return 0;
}

void* OSALDFnLoad(void* module, const char* symbol)
{
    void* address = module != nullptr && symbol != nullptr ? Platform::FindSymbol(module, symbol) : nullptr;
    if (address == nullptr) {
        std::fprintf(stderr, "Error while looking up symbol '%s'\n", symbol != nullptr ? symbol : "(null)");
    }
    return address;
}

}  // namespace TetherLib
