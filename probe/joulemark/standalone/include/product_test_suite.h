// The probe's production test: the tests a configuration file names, each
// measured through the probe's own product-test operation and compared with
// its expected value, one PASSED or FAILED verdict each on standard output.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "emulator_comm.h"

namespace Joulemark {

struct ProductTestItem {
    std::string name;       // "LDO", "VBUS", "XTAL" or "HDR"
    double value = 0;       // V for LDO and VBUS, Hz for XTAL, the configuration byte for HDR
    double accuracy = 0;    // percent of the value; not for HDR
};

// The stream is the configuration file, open at its end until the suite
// goes.
class ProductTestSuite : public std::ifstream {
public:
    // Reads the file: "[NAME]" lines start a test, "value=" and "accuracy="
    // lines set its numbers. Throws JMException for a null probe, a file
    // that cannot be opened or a test name other than the four.
    ProductTestSuite(const std::string& path, IEmulatorComm* probe);

    // Measures every test in file order: 0 when each could be measured,
    // whatever the verdicts; else the first failing probe result.
    int32_t RunTests();

    const std::vector<ProductTestItem>& Items() const { return items_; }

private:
    void ReadLine(const std::string& line, ProductTestItem& current);
    int32_t RunBandTest(const ProductTestItem& item);
    int32_t RunHdrTest(const ProductTestItem& item);

    IEmulatorComm* const probe_;
    std::vector<ProductTestItem> items_;
};

}  // namespace Joulemark
