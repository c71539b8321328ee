/*
 * Builds the simulated world a buffer test runs in and turns what happened there into values a
 * matcher can compare. A test adds a buffer definition to the device database, places a register
 * model at the same base address, and lets a module work between the two. SetUp comes first
 * because it resets both processors and starts the log capture that Records reads. The access
 * helpers build on one another: Written filters through AccessesOf, which filters the lines from
 * Accesses.
 */
#include "onchip_fixture.h"

#include <cinttypes>
#include <cstdio>

#include "EmuTgtLinkTesting.h"
#include "lumenToolsError.h"

namespace OnchipTesting {

using ChipIdLookupTesting::DatabaseEntry;
using ChipIdLookupTesting::DatabaseRegister;

std::string Thrown(const std::function<void()>& call)
{
    // Only the toolkit's own error type becomes text; another exception type passes through and
    // fails the test. An error with an empty text would look the same as no error.
    try {
        call();
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        return error.GetErrorText();
    }
    return "";
}

void OnchipTest::SetUp()
{
    // Tests that loop over table rows call SetUp again for each row, so the accesses counted
    // afterwards belong to that row alone.
    for (const char* processor : {kCpu, kNamedCpu}) {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(processor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor));
    }
    log_ = std::make_unique<QxTesting::TraceLogCapture>();
}

DatabaseEntry& OnchipTest::AddBuffer(const char* type, bool byName, uint32_t unitSize, const char* connection)
{
    return AddBuffer(kEtbRegisters, type, byName, unitSize, connection);
}

DatabaseEntry& OnchipTest::AddBufferWith(const EtbRegister* registers, std::size_t count, const char* type,
                                         bool byName, uint32_t unitSize, const char* connection)
{
    DatabaseEntry& device = database_.AddDevice(kCpu);
    DatabaseEntry& buffer = device.AddModule("Buffer");
    buffer.SetType(type);
    buffer.SetConnectionName(connection);
    for (const EtbRegister& reg : std::vector<EtbRegister>(registers, registers + count)) {
        // By name, the entry carries the debugger name and unitSize plays no part; in memory it
        // carries an absolute address. LOCK is thus either "LAR" or 0xE0001000 + 0xFB0 =
        // 0xE0001FB0.
        buffer.AddRegister(byName ? DatabaseRegister::Debugger(reg.name, reg.debuggerName)
                                  : DatabaseRegister::Memory(reg.name, kEtbBase + reg.offset, 0, unitSize));
    }
    // Initialised hands this pointer to the module, so a buffer must be added before a module is
    // initialised. A second call repoints it to the newer buffer.
    buffer_ = &buffer;
    return buffer;
}

IpTesting::XetbModel& OnchipTest::PlaceBuffer(uint32_t depth)
{
    model_ = std::make_unique<IpTesting::XetbModel>(kCpu, 0, kEtbBase, kPartNumber, depth);
    // These are EXPECT checks because ASSERT returns without a value, which a function returning a
    // reference cannot do.
    EXPECT_TRUE(model_->Attached());
    EXPECT_TRUE(model_->AttachByName(kNamedCpu));
    return *model_;
}

std::vector<uint32_t> OnchipTest::Read(Qx::Kel::Trace::ETBModule& module, uint32_t count)
{
    std::vector<uint32_t> words(count);
    uint32_t returned = 0;
    module.ReadBuffer(words.data(), count, returned);
    // The vector is sized to the capacity offered, then cut to the count the module reported, so
    // an empty result means that no words were returned.
    words.resize(returned);
    return words;
}

std::vector<std::string> OnchipTest::Records() const
{
    std::vector<std::string> records;
    for (const std::string& line : log_->Lines()) {
        // Lines without the separator are not records and are dropped.
        const std::string::size_type separator = line.find(" | ");
        if (separator == std::string::npos) {
            continue;
        }
        const std::string flags = line.substr(0, separator);
        // E wins over W when both flags are present, and a record with neither becomes M.
        const char kind = flags.find('E') != std::string::npos ? 'E' : flags.find('W') != std::string::npos ? 'W' : 'M';
        std::string text = line.substr(separator + 3);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        records.push_back(std::string(1, kind) + " " + text);
    }
    return records;
}

std::vector<std::string> OnchipTest::Accesses(const char* processor)
{
    return EmuTgtLinkTesting::AccessLogLines(processor);
}

std::vector<std::string> OnchipTest::AccessesOf(const std::string& part, const char* processor)
{
    std::vector<std::string> found;
    for (const std::string& line : Accesses(processor)) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<uint32_t> OnchipTest::Written(uint32_t offset)
{
    char address[64];
    // The space after the address ends the match there, so a longer address with the same leading
    // digits is not taken. Offset 0x1C looks for "address=0xe000101c ".
    std::snprintf(address, sizeof(address), "WriteMemory page=0 address=0x%" PRIx64 " ",
                  static_cast<uint64_t>(kEtbBase + offset));
    std::vector<uint32_t> values;
    for (const std::string& line : AccessesOf(address)) {
        // Skipping the five characters of "data=" leaves the number, and stoul stops at the first
        // character that is not hexadecimal: "data=0x4 " gives 4.
        const std::string::size_type data = line.find("data=");
        values.push_back(static_cast<uint32_t>(std::stoul(line.substr(data + 5), nullptr, 16)));
    }
    return values;
}

}  // namespace OnchipTesting
