// The trace-side log of a test program, for tests that read the records their
// code writes. The first capture opens the program's log at
// level 1 in a temporary folder of its own (also its user profile for that
// moment), kept for the rest of the program; each capture reads the lines
// written after it was made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace QxTesting {

// The records among a trace-side log's lines, as their record letter and
// message: "E lumenarm_api: ...", "M OrlaApi: Write ...".
std::vector<std::string> LogRecords(const std::vector<std::string>& lines);

class TraceLogCapture {
public:
    TraceLogCapture();

    // The log's lines written since the capture was made.
    std::vector<std::string> Lines() const;
    // The records among them (LogRecords).
    std::vector<std::string> Records() const;

private:
    std::size_t start_;
};

}  // namespace QxTesting
