// The stand-alone energy library joulemarkstandalone: energy measurement
// through the low-cost probe into CSV files, and the probe's production
// tests. A host binds the eight functions by name. Each create builds a
// context behind a handle, run does the job on the calling thread until
// stop (from another thread) ends it, and destroy releases everything. Every
// function answers 0 or a negative code and tells each refusal on standard
// output, one line each.
//
// The records hold the standard library's strings: the host and the library
// are built with the same tool chain.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

struct JoulemarkConfig {
    uint32_t samplingFrequency = 0;  // samples per second, not 0
    std::string outputFile;          // the CSV file, not empty
    std::string format;              // "csv"; carried
    std::string traceMode;           // "jm+" energy, state and program counter; anything else energy only
    std::string configFile;          // the board (target configuration) file
    std::string device;              // carried
    uint32_t maxOutputSize = 0;      // carried
    std::string range;               // "hi" the high current range, anything else the low one
    uint32_t duration = 0;           // ms, 0 until stopped; the caller ends the run after it
    uint8_t trigger = 0;             // non-zero: start on the probe's hardware trigger
    uint8_t saveAll = 0;             // non-zero: keep every output file, no ring
};

struct ProdtestConfig {
    std::string inputFile;   // the tests and their expected values
    std::string configFile;  // carried
    std::string device;      // "fernhi" for probe hardware 40
};

// 0 and the handle; else -1 and a null handle.
QX_EXPORT_C int joulemark_create(const JoulemarkConfig* config, void** handle);
// 0; -1 for a handle that is no live measurement.
QX_EXPORT_C int joulemark_destroy(void* handle);
// 0 after a stop was requested; the manager's code when it cannot start; -1
// for a bad handle or a measurement stopped already.
QX_EXPORT_C int joulemark_run(void* handle);
// The manager clean-up's code; -1 for a bad handle or a measurement stopped
// already.
QX_EXPORT_C int joulemark_stop(void* handle);

// 0 and the handle; -1, -7001 or -7003 and a null handle.
QX_EXPORT_C int prodtest_create(const ProdtestConfig* config, void** handle);
QX_EXPORT_C int prodtest_destroy(void* handle);
// 0 when the tests ran, else the product test's code; -1 for a bad handle
// or one stopped already.
QX_EXPORT_C int prodtest_run(void* handle);
QX_EXPORT_C int prodtest_stop(void* handle);

// The functions' types, for a host that binds them by name.
using JoulemarkCreateFunction = int (*)(const JoulemarkConfig*, void**);
using ProdtestCreateFunction = int (*)(const ProdtestConfig*, void**);
using HandleFunction = int (*)(void*);
