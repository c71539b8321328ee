/*
 * Prepares the simulated target for each test and turns the transmitters' trace log into short
 * records that tests can compare. One log capture is opened before the first test and shared by
 * the whole program, so a test remembers a mark, the number of lines so far, and asks for what
 * came after it. Each later line is condensed, to an R or W record for a register access and to an
 * M or E record otherwise. The fixture connects and resets the target first and sets the mark
 * last.
 */
#include "tpiu_fixture.h"

#include <memory>
#include <optional>

#include "lumenToolsError.h"
#include "trace_log_testing/trace_log_capture.h"

namespace TpiuTesting {

namespace {

using Qx::Kel::Lumen::lumenToolsError;

// The transmitters' trace log, opened at level 1 before the first test: the
// level is read once per module.
class TransmitterLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override { capture_ = std::make_unique<QxTesting::TraceLogCapture>(); }

    // Gives an empty list while the capture is not yet open, so taking a mark early yields 0.
    static std::vector<std::string> Lines()
    {
        return capture_ != nullptr ? capture_->Lines() : std::vector<std::string>();
    }

private:
    // Static so that the free functions below can reach the log without holding the environment
    // object.
    static std::unique_ptr<QxTesting::TraceLogCapture> capture_;
};

std::unique_ptr<QxTesting::TraceLogCapture> TransmitterLogEnvironment::capture_;

// Initialising this constant registers the environment before main runs the tests. GoogleTest owns
// the object and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kLogEnvironment =
    ::testing::AddGlobalTestEnvironment(new TransmitterLogEnvironment);

// "0x" and at least one lower-case hexadecimal digit, as the log writes numbers.
bool IsLoggedHex(const std::string& text)
{
    return text.size() > 2 && text.compare(0, 2, "0x") == 0 &&
           text.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
}

// "R <log name> <address> <value>" (W for a write) for the record of a
// register access: "XmtrTPIUTrace: TPIU Memory Read: Reg <log name>,
// Address= 0x.., Data= 0x..\t\t"; nothing for any other record.
std::optional<std::string> CondensedAccess(const std::string& text)
{
    static const std::string kPrefix = "XmtrTPIUTrace: TPIU Memory ";
    static const std::string kEnd = "\t\t";
    static const std::string kAddress = ", Address= ";
    static const std::string kData = ", Data= ";
    // The length is checked first: a shorter text would make the unsigned subtractions here and
    // below wrap around.
    if (text.size() < kPrefix.size() + kEnd.size() || text.compare(0, kPrefix.size(), kPrefix) != 0 ||
        text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
        return std::nullopt;
    }
    std::string fields = text.substr(kPrefix.size(), text.size() - kPrefix.size() - kEnd.size());
    std::string kind;
    for (const char* access : {"Read", "Write"}) {
        const std::string lead = std::string(access) + ": Reg ";
        if (fields.compare(0, lead.size(), lead) == 0) {
            // Keeps the first letter, R or W, and then cuts the lead so that fields begins with
            // the log name.
            kind = access[0];
            fields.erase(0, lead.size());
        }
    }
    // The numbers never hold the address field, so its last occurrence ends the log name.
    const std::string::size_type address = fields.rfind(kAddress);
    if (kind.empty() || address == std::string::npos) {
        return std::nullopt;
    }
    const std::string numbers = fields.substr(address + kAddress.size());
    const std::string::size_type data = numbers.find(kData);
    if (data == std::string::npos) {
        return std::nullopt;
    }
    const std::string addressText = numbers.substr(0, data);
    const std::string valueText = numbers.substr(data + kData.size());
    if (!IsLoggedHex(addressText) || !IsLoggedHex(valueText)) {
        return std::nullopt;
    }
    // For a write, "X, Address= 0xe0040004, Data= 0x8" becomes "W X 0xe0040004 0x8".
    return kind + " " + fields.substr(0, address) + " " + addressText + " " + valueText;
}

// "M     10:00:00:000 | text" or "    E 10:00:00:000 | text".
std::string Condensed(const std::string& line)
{
    const std::string::size_type separator = line.find(" | ");
    // Cuts at the first separator only, so a later " | " stays part of the text. A line without
    // one is kept whole.
    const std::string text = separator == std::string::npos ? line : line.substr(separator + 3);
    if (std::optional<std::string> access = CondensedAccess(text)) {
        return *access;
    }
    // Looks at the first six columns alone, where the severity letter stands, so an E in the
    // message does not count.
    const bool error = line.substr(0, 6).find('E') != std::string::npos;
    return (error ? "E " : "M ") + text;
}

}  // namespace

// Catches lumenToolsError only; any other exception passes on to the test. The severity stays at
// -1 unless something was thrown, and Describe relies on that to tell the two cases apart.
Outcome Attempt(const std::function<int()>& call)
{
    Outcome outcome;
    try {
        outcome.result = call();
    } catch (lumenToolsError& error) {
        outcome.thrown = error.GetErrorText();
        outcome.title = error.GetTitle();
        outcome.severity = error.GetSeverity();
    }
    return outcome;
}

std::string Describe(const Outcome& outcome)
{
    return outcome.severity < 0 ? std::to_string(outcome.result) : "throws " + outcome.thrown;
}

std::size_t LogMark()
{
    return TransmitterLogEnvironment::Lines().size();
}

std::vector<std::string> LogSince(std::size_t mark)
{
    const std::vector<std::string> lines = TransmitterLogEnvironment::Lines();
    std::vector<std::string> records;
    // A mark at or past the end gives no records.
    for (std::size_t line = mark; line < lines.size(); ++line) {
        records.push_back(Condensed(lines[line]));
    }
    return records;
}

std::vector<std::string> AccessesSince(std::size_t mark)
{
    std::vector<std::string> accesses;
    for (const std::string& record : LogSince(mark)) {
        // Searching backwards from position 0 matches only at the start, so an M or E record that
        // contains "R " is not taken for an access.
        if (record.rfind("R ", 0) == 0 || record.rfind("W ", 0) == 0) {
            accesses.push_back(record);
        }
    }
    return accesses;
}

// Registers are four bytes apart: pin 4 lies 16 bytes after the first one.
uint32_t PinFunctionAddress(unsigned pin)
{
    return kPinMuxBase + Qx::Kel::Trace::PinMux::kFirstFunction + 4 * pin;
}

void TpiuTest::SetUp()
{
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kTarget));
    adapter_ = EmuTgtLinkTesting::Adapter(kTarget);
    ASSERT_NE(adapter_, nullptr);
    environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(QX_TPIU_TEST_DATA) + "/tpiu_devices.txt");
    environment_.Unset("QX_TEST_UNLOADABLE_LIBRARIES");
    // Comes last, so whatever the set-up logged is left out of the test's records.
    Mark();
}

IpTesting::TpiuModel& TpiuTest::AttachModel(uint32_t base, uint16_t page)
{
    // The old model goes before the target is reset and the new one attached. The reset also drops
    // a device name given earlier, so NameTarget belongs after this call, and the returned
    // reference lasts until the next one.
    model_.reset();
    EXPECT_TRUE(EmuTgtLinkTesting::Reset(kTarget));
    model_ = std::make_unique<IpTesting::TpiuModel>(kTarget, page, base);
    EXPECT_TRUE(model_->Attached());
    return *model_;
}

void TpiuTest::NameTarget(const char* device)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kTarget, 0, 0, device));
}

uint32_t TpiuTest::PinFunction(unsigned pin) const
{
    // A failed read records a test failure and returns 0.
    uint32_t function = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::Peek(kTarget, kDefaultPage, PinFunctionAddress(pin), &function));
    return function;
}

}  // namespace TpiuTesting
