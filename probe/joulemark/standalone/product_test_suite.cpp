/*
 * Reads the tests from the configuration file on construction, then measures them one after
 * another through the probe and prints a verdict for each comparison. ReadLine builds one item at
 * a time and stores it when the next section line arrives. RunTests sends HDR items to a byte
 * comparison and the others to a tolerance band. The returned codes tell only whether the probe
 * could measure, while the verdicts appear on standard output alone.
 */
#include "product_test_suite.h"

#include <cmath>
#include <sstream>

#include "console_output.h"
#include "jm_exception.h"

namespace Joulemark {

namespace {

// The probe's product-test numbers.
constexpr uint32_t kVbusTest = 0;
constexpr uint32_t kLdoTest = 1;
constexpr uint32_t kCrystalTest = 2;
constexpr uint32_t kHdrTest = 3;
constexpr int kHdrAttempts = 2;

// The comparison is case-sensitive and takes no blanks: "ldo" and " LDO" are both refused.
bool IsTestName(const std::string& name)
{
    return name == "LDO" || name == "VBUS" || name == "XTAL" || name == "HDR";
}

// A decimal number at the start of the text, blanks before it skipped; 0
// when there is none. "0xA5" is 0.
double LeadingNumber(const std::string& text)
{
    // Reading ends at the first character that is no part of the number, so "3.3V" gives 3.3.
    std::istringstream stream(text);
    double number = 0;
    if (!(stream >> number)) {
        return 0;
    }
    return number;
}

// The value as a whole number in hexadecimal, for an expected HDR byte.
std::string HexOfValue(double value)
{
    std::ostringstream text;
    // The bound lies just below 2^63, about 9.22e18, because converting a larger double to int64_t
    // is undefined. 165 gives "a5"; an infinite or over-large value gives "0".
    if (std::isfinite(value) && std::fabs(value) < 9.2e18) {
        text << std::hex << static_cast<int64_t>(value);
    } else {
        text << 0;
    }
    return text.str();
}

// Prints each line as a stream writes its values by default.
template <typename... Values>
void Print(const Values&... values)
{
    // A double gets six significant digits, so an expected 24000000 prints as 2.4e+07, while an
    // integer reading prints in full.
    std::ostringstream line;
    (line << ... << values);
    PrintLine(line.str());
}

}  // namespace

ProductTestSuite::ProductTestSuite(const std::string& path, IEmulatorComm* probe) : probe_(probe)
{
    if (probe_ == nullptr) {
        throw JMException("Invalid debug probe handle");
    }
    open(path);
    if (!is_open()) {
        throw JMException("Failed to open configuration file");
    }
    ProductTestItem current;
    for (std::string line; std::getline(*this, line);) {
        ReadLine(line, current);
    }
    // No section line follows the last test, so it is stored here.
    if (!current.name.empty()) {
        items_.push_back(current);
    }
}

void ProductTestSuite::ReadLine(const std::string& line, ProductTestItem& current)
{
    // A bracket anywhere makes the line a section line, even after an equals sign, so this check
    // comes before the one for keys.
    const std::size_t bracket = line.find('[');
    if (bracket != std::string::npos) {
        // A section line ends the test before it, even one without a name,
        // whose keys then carry over into the next named test.
        if (!current.name.empty()) {
            items_.push_back(current);
            current = ProductTestItem();
        }
        // A bracket at the very end of the line starts no test, yet the test before it has already
        // been stored.
        if (bracket + 1 == line.size()) {
            return;
        }
        // Without a closing bracket the rest of the line is the name: "[LDO" and "[LDO]" both give
        // "LDO".
        const std::size_t closing = line.find(']', bracket + 1);
        const std::string name =
            line.substr(bracket + 1, closing == std::string::npos ? std::string::npos : closing - bracket - 1);
        if (!IsTestName(name)) {
            close();
            throw JMException("Invalid text (" + name + ") configuration file");
        }
        current.name = name;
        return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return;
    }
    // The key is taken as written: "value = 3.3" sets nothing.
    const std::string key = line.substr(0, equals);
    // A repeated key overwrites the earlier number, and unknown keys are ignored.
    if (key == "value") {
        current.value = LeadingNumber(line.substr(equals + 1));
    } else if (key == "accuracy") {
        current.accuracy = LeadingNumber(line.substr(equals + 1));
    }
}

int32_t ProductTestSuite::RunTests()
{
    // The first failing probe result ends the run, and the tests after it are not measured.
    for (const ProductTestItem& item : items_) {
        const int32_t result = item.name == "HDR" ? RunHdrTest(item) : RunBandTest(item);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

int32_t ProductTestSuite::RunBandTest(const ProductTestItem& item)
{
    // Both ends belong to the band: 3.3 with an accuracy of 5 accepts 3.135 to 3.465.
    const double low = item.value - item.value * item.accuracy / 100;
    const double high = item.value * item.accuracy / 100 + item.value;
    uint32_t reading = 0;
    if (item.name == "XTAL") {
        const int32_t result = probe_->ProductTest(kCrystalTest, &reading);
        const double measured = reading;
        if (low <= measured && measured <= high) {
            Print("Crystal test PASSED. Frequency is ", reading, " Hz");
        } else {
            Print("Crystal Test FAILED!!. Crystal frequency detected as ", reading, "Hz.");
            Print("\tExpected value is ", item.value, "Hz with +/- ", item.accuracy, " accuracy");
        }
        return result;
    }
    const bool ldo = item.name == "LDO";
    const int32_t result = probe_->ProductTest(ldo ? kLdoTest : kVbusTest, &reading);
    // The probe's reading is in thousandths of a volt: 3300 becomes 3.3, the unit of the expected
    // value.
    const double measured = reading / 1000.0;
    if (low <= measured && measured <= high) {
        Print(ldo ? "LDO test PASSED. LDO voltage is " : "VBUS test PASSED. VBUS voltage is ", measured, "V");
    } else {
        Print(ldo ? "LDO Test FAILED!! LDO voltage detected as " : "VBUS Test FAILED!!. VBUS voltage detected as ",
              measured, "V.");
        Print("\tExpected value is ", item.value, "V with +/- ", item.accuracy, "% accuracy");
    }
    return result;
}

int32_t ProductTestSuite::RunHdrTest(const ProductTestItem& item)
{
    uint32_t word = 0;
    // A wrong byte is read a second time before it counts as failed; a failing probe call is not
    // repeated.
    for (int attempt = 1; attempt <= kHdrAttempts; ++attempt) {
        if (const int32_t result = probe_->ProductTest(kHdrTest, &word)) {
            return result;
        }
        std::ostringstream hex;
        hex << std::hex << word;
        // Only the low byte is compared, though the whole word is printed: 0x1A5 passes for an
        // expected value of 165 and shows as 0x1a5.
        if (static_cast<double>(word & 0xFF) == item.value) {
            PrintLine("HDR Test PASSED. HDR config is 0x" + hex.str());
            return 0;
        }
        if (attempt == kHdrAttempts) {
            PrintLine("HDR Test FAILED!!. HDR config is 0x" + hex.str());
            PrintLine("\tExpected value is 0x" + HexOfValue(item.value));
        }
    }
    // A wrong configuration is a verdict and no probe failure, so the tests after it still run.
    return 0;
}

}  // namespace Joulemark
