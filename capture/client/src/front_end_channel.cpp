/*
 * Holds the settings and resources of a capture channel: text properties, pin mapping, line
 * buffers and the step between closed and open. A static table links each property name to its
 * setter and getter, and setProperty and getProperty both go through it. applySettings ends the
 * previous run's thread, closes the channel, applies the property file to the channel and its
 * transmitter, and opens the channel again. Opening keeps a fixed order: buffer size check,
 * connection by channel 0, transmitter update, pin map, channel type, then buffers and calibration
 * settings. setupPins later copies the receiver pins that mapPins found into a calibration record.
 */
#include "front_end_channel.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>

#include "capture_exception.h"
#include "front_end_1.h"
#include "front_end_log.h"
#include "probe_registers.h"
#include "property_parser.h"
#include "transmitters.h"
#include "uEnvironment.h"
#include "uLogger.h"
#include "uString.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// With 16-bit words this makes a sample buffer of 1024 bytes per line.
constexpr uint32_t kWordsPerLine = 512;
// The bytes the probe keeps back of a wrapping buffer.
constexpr uint32_t kWrapReserve = 16384;
// The value of channelState during a recording, on which applySettings refuses to work.
constexpr int32_t kRecording = 3;
// Appended to a file base as they stand: base "run" gives "run.bin", "run.ver" and so on. An
// output file with another suffix is not removed by deleteFiles until it is added here.
constexpr const char* kFileSuffixes[] = {".bin", ".ver", ".cap.txt", ".reg.txt", ".cal.txt", ".trg.txt"};

// The receiver pin wired to each EMU pin, by EMU pin.
constexpr uint32_t kReceiverPinOfEmuPin[] = {4, 5, 2, 3, 6, 7};

std::vector<std::string> List(const char* value)
{
    std::vector<std::string> pieces;
    uString::Split(pieces, value, ",");
    return pieces;
}

std::string Joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const std::string& piece : pieces) {
        text += (text.empty() ? "" : ",") + piece;
    }
    return text;
}

// Entries before from are skipped: {4, 5, 2} from 1 gives "5,2". A from at or past the end gives
// an empty text.
template <typename Number>
std::string JoinedNumbers(const std::vector<Number>& numbers, std::size_t from = 0)
{
    std::vector<std::string> pieces;
    for (std::size_t index = from; index < numbers.size(); ++index) {
        pieces.push_back(std::to_string(numbers[index]));
    }
    return Joined(pieces);
}

// The value when it is one of the choices; eVALUE with the text otherwise.
std::string Choice(const char* value, std::initializer_list<const char*> choices, const char* refusal)
{
    for (const char* choice : choices) {
        // The comparison is exact, case included, so "True" is refused where "true" is a choice.
        if (std::string(value) == choice) {
            return value;
        }
    }
    Raise(__LINE__, Exception::eVALUE, refusal);
}

bool Flag(const char* value, const char* refusal)
{
    return Choice(value, {"true", "false"}, refusal) == "true";
}

const char* FlagText(bool flag)
{
    return flag ? "true" : "false";
}

[[noreturn]] void RefuseLineCount()
{
    Raise(__LINE__, Exception::eCONFIG, "invalid pin settings, at most 8 lines are supported");
}

// The check is a function because the initialiser list already calls numChannels on the result,
// before the constructor's body could test the pointer.
FrontEnd_1* Required(FrontEnd_1* frontEnd)
{
    if (frontEnd == nullptr) {
        Raise(__LINE__, Exception::eNULL, "front end");
    }
    return frontEnd;
}

}  // namespace

// When this throws, the destructor does not run and the transmitter's reference stays with
// createChannel, which gives it back.
FrontEndChannel_1::FrontEndChannel_1(FrontEnd_1* frontEnd, Transmitter* transmitter)
    : frontEnd(Required(frontEnd)), transmitter(transmitter), channelIndex(this->frontEnd->numChannels())
{
    mutex.reset(new (std::nothrow) QX_KEL::uMutex);
    if (mutex == nullptr) {
        Raise(__LINE__, Exception::eALLOC, "");
    }
    thread.reset(new (std::nothrow) QX_KEL::uThread(this));
    if (thread == nullptr) {
        Raise(__LINE__, Exception::eALLOC, "");
    }
    // Any non-empty text keeps the files, "0" included.
    keepFiles = *uEnvironment::GetVariable("QX_TRACE_LOGGING") != '\0';
    // Fills the list that the rivoBufSize setter and open check against, so it has to run before
    // either is used.
    computeRivoBufSizes();
    // Last: nothing after it throws, so the use is always given back.
    parser = GetPropertyParser();
}

FrontEndChannel_1::~FrontEndChannel_1()
{
    // The collection thread works on this object, so it is ended before anything it uses is closed
    // or freed.
    terminateThread();
    // An exception must not leave a destructor, so a failure is only logged; close has freed the
    // buffers by then.
    try {
        close();
    } catch (const std::exception& error) {
        QX_FRONT_END_LOG(uLogger::kError, "failed to close the channel : %s", error.what());
    }
    thread.reset();
    mutex.reset();
    try {
        ReleasePropertyParser(parser);
    } catch (const Exception&) {
        // Only a parser other than the process's is refused, and this one is it.
    }
    if (!keepFiles) {
        deleteFiles();
    }
    ReleaseTransmitter(transmitter);
}

// Ties a property's name to plain functions that convert between text and member, with the channel
// passed in. A new property needs a row in the table and no change to setProperty or getProperty.
struct FrontEndChannel_1::PropertyRow {
    const char* name;
    // Null: not settable.
    void (*set)(FrontEndChannel_1& channel, const char* value);
    // Null: read from the channel's section of the property file.
    const char* (*get)(FrontEndChannel_1& channel);
};

// The table is static, so the returned row stays valid. Names are compared exactly, and an unknown
// one gives null. The name itself must not be null, which both callers check first.
const FrontEndChannel_1::PropertyRow* FrontEndChannel_1::findProperty(const char* name)
{
    using C = FrontEndChannel_1;
    static const PropertyRow kRows[] = {
        {"file", [](C& c, const char* v) { c.file = v; }, [](C& c) { return c.file.c_str(); }},
        {"drmXmtr", [](C& c, const char* v) { c.drmXmtr = v; }, [](C& c) { return c.drmXmtr.c_str(); }},
        {"targetSync", [](C& c, const char* v) { c.targetSync = v; }, [](C& c) { return c.targetSync.c_str(); }},
        {"startPort", [](C& c, const char* v) { c.startPort = uString::ToNumber<uint32_t>(v); }, nullptr},
        {"stmSyncPeriod", [](C& c, const char* v) { c.stmSyncPeriod = uString::ToNumber<uint32_t>(v); }, nullptr},
        {"stmTimeoutPeriod", [](C& c, const char* v) { c.stmTimeoutPeriod = uString::ToNumber<uint32_t>(v); },
         nullptr},
        {"stmClockTimeoutEnable",
         [](C& c, const char* v) { c.stmClockTimeoutEnable = Flag(v, "stmClockTimeoutEnable must be true|false"); },
         nullptr},
        {"stmZeroTimeoutEnable",
         [](C& c, const char* v) { c.stmZeroTimeoutEnable = Flag(v, "stmZeroTimeoutEnable must be true|false"); },
         nullptr},
        {"stmPeriodicSyncEnable",
         [](C& c, const char* v) { c.stmPeriodicSyncEnable = Flag(v, "stmPeriodicSyncEnable must be true|false"); },
         nullptr},
        {"stmDiagnosticTimingEnable",
         [](C& c, const char* v) {
             c.stmDiagnosticTimingEnable = Flag(v, "stmDiagnosticTimingEnable must be true|false");
         },
         nullptr},
        {"stm32BitDataLimit",
         [](C& c, const char* v) { c.stm32BitDataLimit = Flag(v, "stm32BitDataLimit must be true|false"); }, nullptr},
        {"rivoBufMode",
         [](C& c, const char* v) {
             // Choice throws before the assignment, so a refused text leaves the former mode in
             // place.
             c.rivoBufMode = Choice(v, {"stop", "wrap"}, "rivoBufMode must be stop|wrap");
             // A wrapping buffer needs periodic syncs to be decodable from its oldest byte.
             if (c.rivoBufMode == "wrap") {
                 c.stmPeriodicSyncEnable = true;
             }
         },
         [](C& c) { return c.rivoBufMode.c_str(); }},
        {"rivoBufHasWrapped", nullptr, [](C& c) { return c.rivoBufHasWrapped.c_str(); }},
        {"delays", [](C& c, const char* v) { c.delays = List(v); }, [](C& c) { return c.joinLines(c.delays); }},
        {"stretches", [](C& c, const char* v) { c.stretches = List(v); },
         [](C& c) { return c.joinLines(c.stretches); }},
        {"plateaus", [](C& c, const char* v) { c.plateaus = List(v); }, [](C& c) { return c.joinLines(c.plateaus); }},
        {"debounces", [](C& c, const char* v) { c.debounces = List(v); },
         [](C& c) { return c.joinLines(c.debounces); }},
        {"filters", [](C& c, const char* v) { c.filters = List(v); }, [](C& c) { return c.joinLines(c.filters); }},
        {"calMode",
         [](C& c, const char* v) {
             c.calMode = Choice(v, {"automatic", "manual"}, "calMode must be automatic|manual");
         },
         [](C& c) { return c.calMode.c_str(); }},
        {"verifyCal", [](C& c, const char* v) { c.verifyCalibration = Flag(v, "verifyCal must be true|false"); },
         [](C& c) { return FlagText(c.verifyCalibration); }},
        {"verifyPattern",
         [](C& c, const char* v) {
             c.verifyPattern =
                 Choice(v, {"f0", "a5", "ramp", "walk", "lfsr"}, "verifyPattern must be f0|a5|ramp|walk|lfsr");
         },
         [](C& c) { return c.verifyPattern.c_str(); }},
        {"deskewStrategy",
         [](C& c, const char* v) {
             c.deskewStrategy = Choice(v, {"clock", "data"}, "deskewStrategy must be clock|data") == "data" ? 1 : 0;
         },
         [](C& c) { return c.deskewStrategy == 0 ? "clock" : "data"; }},
        {"samplingPos",
         [](C& c, const char* v) {
             c.samplingPos = Choice(v, {"detect", "center", "edge"}, "samplingPos must be detect|center|edge");
         },
         [](C& c) { return c.samplingPos.c_str(); }},
        {"ovsMargin", [](C& c, const char* v) { c.ovsMargin = uString::ToNumber<uint32_t>(v); },
         [](C& c) { return (c.scratch = std::to_string(c.ovsMargin)).c_str(); }},
        {"archive", [](C& c, const char* v) { c.archive = uString::ToNumber<int32_t>(v); },
         [](C& c) { return (c.scratch = std::to_string(c.archive)).c_str(); }},
        {"rivoBufSize",
         [](C& c, const char* v) {
             // The number is an index into the sizes or a size itself: "4" and "4194304" both
             // choose 4194304 bytes. The two cannot be confused, because there are 10 sizes and
             // the smallest is 262144. "10" is neither and is refused.
             const long wanted = uString::ToNumber<long>(v);
             const std::vector<uint32_t>& sizes = c.rivoBufSizes;
             if (wanted >= 0 && static_cast<unsigned long>(wanted) < sizes.size()) {
                 c.rivoBufSize = sizes[static_cast<std::size_t>(wanted)];
             } else if (std::find(sizes.begin(), sizes.end(), wanted) != sizes.end()) {
                 c.rivoBufSize = static_cast<uint32_t>(wanted);
             } else {
                 Raise(__LINE__, Exception::eVALUE,
                       "rivoBufSize must be greter than or equal to 0 and less than " + std::to_string(sizes.size()));
             }
         },
         [](C& c) {
             // Reports the usable size: 4194304 in wrap mode reads as 4177920. The member keeps
             // the full size, which open looks up in the list, and even the smallest size exceeds
             // the reserve.
             const uint32_t size = c.rivoBufMode == "wrap" ? c.rivoBufSize - kWrapReserve : c.rivoBufSize;
             return (c.scratch = std::to_string(size)).c_str();
         }},
        {"rivoBufSizes", nullptr, [](C& c) { return (c.scratch = JoinedNumbers(c.rivoBufSizes)).c_str(); }},
        {"testPattern",
         [](C& c, const char* v) {
             c.testPattern = Choice(v, {"none", "f0", "a5", "ramp", "walk", "lfsr"},
                                    "testPattern must be none|f0|a5|ramp|walk|lfsr");
         },
         [](C& c) { return c.testPattern.c_str(); }},
        {"cpi", [](C& c, const char* v) { c.cpi = uString::ToNumber<uint32_t>(v); },
         [](C& c) { return (c.scratch = std::to_string(c.cpi)).c_str(); }},
        {"frequencyLimit", [](C& c, const char* v) { c.frequencyLimit = uString::ToNumber<double>(v); }, nullptr},
        {"frequencies", nullptr,
         [](C& c) {
             c.scratch.clear();
             for (double frequency : c.frequencies) {
                 if (!c.scratch.empty()) {
                     c.scratch += ",";
                 }
                 uString::FromDouble(frequency, c.scratch, true, "%f");
             }
             return c.scratch.c_str();
         }},
        {"numPins",
         [](C& c, const char* v) {
             const int32_t dataPins = uString::ToNumber<int32_t>(v);
             // The clock takes one of the eight lines, so "7" is accepted and gives 8 lines, while
             // "8" is refused. "0" passes here with the clock alone and is refused by mapPins when
             // the channel opens.
             if (dataPins < 0 || static_cast<uint32_t>(dataPins) >= kMaxLines) {
                 RefuseLineCount();
             }
             c.lines = static_cast<uint32_t>(dataPins) + 1;
             // A plain count replaces an earlier map, whose length might no longer agree with it.
             c.pinMap.clear();
         },
         nullptr},
        {"pinMap",
         [](C& c, const char* v) {
             // "0,1,2,3" sets lines to 4, with the clock's pin first. Only the number of pins is
             // checked here; the pin numbers are converted and checked in mapPins.
             const std::vector<std::string> pins = List(v);
             if (pins.size() > kMaxLines) {
                 RefuseLineCount();
             }
             if (!pins.empty()) {
                 c.lines = static_cast<uint32_t>(pins.size());
             }
             c.pinMap = v;
         },
         [](C& c) { return c.pinMap.c_str(); }},
        {"propsFile",
         [](C& c, const char* v) {
             const std::string path = v;
             // Read before the file base is touched, so a read that throws leaves the base as it
             // was.
             c.parser->readFile(path.c_str());
             if (c.file.empty()) {
                 // "/data/run1.props" gives the base "/data/run1", and a path without a dot is
                 // taken whole. A base set earlier is kept.
                 c.file = path.substr(0, path.find_last_of('.'));
             }
         },
         nullptr},
    };
    const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                    [name](const PropertyRow& row) { return std::string(name) == row.name; });
    return found != std::end(kRows) ? found : nullptr;
}

void FrontEndChannel_1::setProperty(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) {
        Raise(__LINE__, Exception::eNULL, "property name or value");
    }
    const PropertyRow* row = findProperty(name);
    if (row == nullptr || row->set == nullptr) {
        Raise(__LINE__, Exception::eNAME, name);
    }
    row->set(*this, value);
}

void FrontEndChannel_1::getProperty(const char* name, const char** value)
{
    if (name == nullptr || value == nullptr) {
        Raise(__LINE__, Exception::eNULL, "property name or value");
    }
    const PropertyRow* row = findProperty(name);
    if (row == nullptr) {
        Raise(__LINE__, Exception::eNAME, name);
    }
    // For these names the text comes from the property file, even when setProperty has since given
    // the member another value.
    if (row->get == nullptr) {
        lookUpInFile(name, value);
    } else {
        *value = row->get(*this);
    }
}

void FrontEndChannel_1::lookUpInFile(const char* name, const char** value)
{
    // The parser is shared with the front end and the other channels, so the section is selected
    // for every look-up and no earlier selection is relied on.
    parser->setSection(("Channel " + std::to_string(channelIndex)).c_str());
    parser->getProperty(name, value);
}

const char* FrontEndChannel_1::joinLines(const std::vector<std::string>& list)
{
    // With 3 lines, delays of "3,4,5,6" read back as "3,4,5". The list keeps all four, so raising
    // the number of lines brings the last one back.
    const std::size_t present = std::min<std::size_t>(lines, list.size());
    scratch = Joined(std::vector<std::string>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(present)));
    return scratch.c_str();
}

void FrontEndChannel_1::applySettings()
{
    // Must come before the lock: waiting with it held would deadlock, as the thread needs it to
    // finish its pass.
    terminateThread();
    QX_KEL::uMutexLock hold(*mutex);
    if (channelState == kRecording) {
        Raise(__LINE__, Exception::eSEQUENCE, "cannot apply settings while recording, stop recording first");
    }
    // Needed before the final open, which does nothing on a channel that is still open.
    close();
    const std::string channelSection = "Channel " + std::to_string(channelIndex);
    // Reading the same file again picks up changes made to it since the last time.
    parser->readFile(parser->fileName());
    // Each object's settings may make the parser read a file again, which
    // forgets the section: it is selected anew for each.
    for (const char* section : {"Global", channelSection.c_str()}) {
        // Both objects take Global first and the channel's own section second, so a value given in
        // both places ends up as the channel's.
        for (Property* object : {static_cast<Property*>(this), static_cast<Property*>(transmitter)}) {
            parser->setSection(section);
            parser->applyTo(object);
        }
    }
    open();
}

void FrontEndChannel_1::open()
{
    if (isOpen) {
        return;
    }
    if (std::find(rivoBufSizes.begin(), rivoBufSizes.end(), rivoBufSize) == rivoBufSizes.end()) {
        Raise(__LINE__, Exception::eCONFIG, "invalid rivo buffer size");
    }
    // The other channels rely on this connection, so channel 0 has to be opened before them.
    if (channelIndex == 0) {
        frontEnd->connect();
    }
    transmitter->update();
    // Starts as null so that a transmitter that names no type leaves the channel's own drmXmtr in
    // force.
    const char* channelType = nullptr;
    transmitter->getProperty("drmXmtr", &channelType);
    if (channelType != nullptr) {
        drmXmtr = channelType;
    }
    // The result can be ignored: a map of the wrong length leaves rcvrPins empty, which setupPins
    // refuses later.
    mapPins();
    if (drmXmtr != "pti" && drmXmtr != "tpiulite" && drmXmtr != "tpiu") {
        Raise(__LINE__, Exception::eCONFIG, "invalid channel type: " + drmXmtr);
    }
    wordsPerLine = kWordsPerLine;
    try {
        // Has to precede the line settings, because it replaces cal and would wipe them.
        allocSelf();
        const struct {
            const std::vector<std::string>& list;
            int32_t ProcCal::*setting;
        } kLineSettings[] = {
            {delays, &ProcCal::delay},       {stretches, &ProcCal::stretch}, {plateaus, &ProcCal::plateau},
            {debounces, &ProcCal::debounce}, {filters, &ProcCal::filter},
        };
        for (const auto& settings : kLineSettings) {
            // Entries past the eighth would have no line to go to.
            const std::size_t count = std::min<std::size_t>(settings.list.size(), kMaxLines);
            for (std::size_t line = 0; line < count; ++line) {
                cal.procs[line].*settings.setting = uString::ToNumber<int32_t>(settings.list[line].c_str());
            }
        }
    } catch (...) {
        // isOpen is still false, so a later close would return at once and not free the buffers.
        freeSelf();
        throw;
    }
    isOpen = true;
}

void FrontEndChannel_1::close()
{
    if (!isOpen) {
        return;
    }
    // Cleared before the call that may throw, so a second close, such as the destructor's, does
    // not close the data channel again.
    isOpen = false;
    try {
        frontEnd->dataClient()->closeChannel(dataChannel);
    } catch (...) {
        freeSelf();
        throw;
    }
    freeSelf();
}

bool FrontEndChannel_1::mapPins()
{
    if (lines < 2) {
        Raise(__LINE__, Exception::eCONFIG, "invalid pin settings, at least 1 clock and 1 data pin are required");
    }
    // The transmitter is given the map even when it is empty, so an earlier map does not stay set
    // there.
    transmitter->setProperty("pins", pinMap.c_str());
    if (pinMap.empty()) {
        return true;
    }
    rcvrPins.clear();
    emuPins.clear();
    const std::vector<std::string> pins = List(pinMap.c_str());
    if (pins.size() != lines) {
        return false;
    }
    // Data line 1 takes the map's last pin.
    emuPins.push_back(uString::ToNumber<int32_t>(pins.front().c_str()));
    // Map "0,1,2,3" gives emuPins 0,3,2,1 and, through the pin table, rcvrPins 4,3,2,5. The loop
    // stops one short of the reversed end, since the clock's pin there is already taken.
    for (auto pin = pins.rbegin(); pin + 1 != pins.rend(); ++pin) {
        emuPins.push_back(uString::ToNumber<int32_t>(pin->c_str()));
    }
    for (int32_t emuPin : emuPins) {
        // The table covers EMU pins 0 to 5. The sign is tested first, because the cast would turn
        // a negative pin into a huge index.
        if (emuPin < 0 || static_cast<std::size_t>(emuPin) >= std::size(kReceiverPinOfEmuPin)) {
            // Emptied so that setupPins cannot work with a half-filled map.
            rcvrPins.clear();
            Raise(__LINE__, Exception::eFAIL,
                  "receiver is not connected to one or more of the requested EMU pins, " + pinMap);
        }
        rcvrPins.push_back(kReceiverPinOfEmuPin[emuPin]);
    }
    QX_FRONT_END_LOG(uLogger::kMessage, "%s : mapped emupins=%s to rcvrpins=%s", "RIVO Receiver",
                     JoinedNumbers(emuPins, 1).c_str(), JoinedNumbers(rcvrPins).c_str());
    return true;
}

void FrontEndChannel_1::computeRivoBufSizes()
{
    rivoBufSizes.clear();
    // Gives 10 sizes, from 2 to the 18th up to 2 to the 27th; the next doubling still fits 32 bits
    // and ends the loop. A minimum of 0 would never end it.
    for (uint32_t size = rivoBufSizeMin; size <= rivoBufSizeMax; size *= 2) {
        rivoBufSizes.push_back(size);
    }
}

void FrontEndChannel_1::deleteFiles()
{
    std::vector<std::string> bases = extraFileBases;
    bases.push_back(file);
    for (const std::string& base : bases) {
        for (const char* suffix : kFileSuffixes) {
            // The result is ignored, so a file that was never written is no error.
            std::remove((base + suffix).c_str());
        }
    }
    extraFileBases.clear();
}

void FrontEndChannel_1::allocSelf()
{
    LogEntry("FrontEndChannel_1::allocSelf");
    for (uint32_t line = 0; line < std::min(lines, kMaxLines); ++line) {
        // A failed allocation gives null and so becomes eALLOC below; open then frees the lines
        // already made. The words are left uninitialised until a capture is read into them.
        lineSamples[line].reset(new (std::nothrow) uint16_t[wordsPerLine]);
        lineAccess[line].reset(new (std::nothrow) RegisterAccess[wordsPerLine]);
        if (lineSamples[line] == nullptr || lineAccess[line] == nullptr) {
            Raise(__LINE__, Exception::eALLOC, "host buffer allocation failed");
        }
        std::fill(lineAccess[line].get(), lineAccess[line].get() + wordsPerLine,
                  RegisterAccess{ProbeRegisters::kCaptureAccess, 0, 0});
    }
    // Whole new records are assigned, so no value of an earlier calibration survives a reopening.
    Cal fresh;
    fresh.count = kMaxLines;
    cal = fresh;
    Metrics freshMetrics;
    freshMetrics.count = kMaxLines;
    metrics = freshMetrics;
}

void FrontEndChannel_1::freeSelf()
{
    LogEntry("FrontEndChannel_1::freeSelf");
    // Goes over every slot rather than the lines in use, because numPins or pinMap may have
    // changed lines since the buffers were made.
    for (uint32_t line = 0; line < kMaxLines; ++line) {
        lineAccess[line].reset();
        lineSamples[line].reset();
    }
}

void FrontEndChannel_1::setupPins(Cal& cal)
{
    LogEntry("FrontEndChannel_1::setupPins");
    // The separate test for empty matters when lines is 0, because unused slots below still read
    // rcvrPins[0].
    if (rcvrPins.empty() || rcvrPins.size() < lines) {
        Raise(__LINE__, Exception::eCONFIG, "invalid pin settings, a pin map of one pin per line is required");
    }
    for (uint32_t line = 0; line < kMaxLines; ++line) {
        ProcCal& proc = cal.procs[line];
        // With 4 lines and rcvrPins 4,3,2,5, slots 0 to 3 take those pins and are enabled, while
        // slots 4 to 7 get pin 4 and are disabled. Lines in use keep their filter, plateau,
        // debounce, delay and stretch.
        if (line < lines) {
            proc.rcvrpin = static_cast<int32_t>(rcvrPins[line]);
            proc.enable = 1;
        } else {
            proc.rcvrpin = static_cast<int32_t>(rcvrPins[0]);
            proc.enable = 0;
            proc.filter = proc.plateau = proc.debounce = proc.delay = proc.stretch = 0;
        }
    }
}

uint16_t* FrontEndChannel_1::lineSampleBuffer(uint32_t line)
{
    // The range test comes first, so a line number of 8 or more gives null and the array is not
    // indexed.
    return line < kMaxLines ? lineSamples[line].get() : nullptr;
}

uint16_t* FrontEndChannel_1::requireLineSamples(uint32_t line)
{
    uint16_t* words = lineSampleBuffer(line);
    // words is tested first: it is null for a line out of range, so lineAccess is not indexed with
    // that line.
    if (words == nullptr || lineAccess[line] == nullptr) {
        Raise(__LINE__, Exception::eSEQUENCE, "channel is not open");
    }
    return words;
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
