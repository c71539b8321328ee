// The user's road, as a host drives it with the installation alone (the
// environment of HostTesting::Installation): the target configuration of a
// simulated SoC from build/bin/targets and the platform database from
// build/bin/property_db; the session, the platform
// library, the decoders and PipeFactory loaded by name. For one CPU a road
// loads a program onto the core (or writes messages through the STM's
// stimulus ports), selects the on-chip buffer, records, stops, reads the
// capture out, reads the decoder's rows, saves them as a trace data file,
// disconnects, and reads the same rows from the saved file through
// PipeFactory's file channel driver and its decoder.
//
// The trace data file's "TraceQX" header, which a host writes before the
// decoder's sections (the web trace engine's CTraceApp does), is made by the
// tests' header writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu_descriptor.h"
#include "host_testing/host_rows.h"

namespace UserRoad {

// One CPU's road on one SoC.
struct Road {
    Road(const char* socName, const char* cpuName) : soc(socName), cpu(cpuName) {}

    const char* soc;
    const char* cpu;
    // Makes the trace: loads a program and sets the core going before the
    // recording starts, or writes messages during it.
    std::function<void(const std::string& cpu, const std::string& folder)> beforeRecording;
    std::function<void(const std::string& cpu)> whileRecording;
    // Puts back what beforeRecording set that would outlive the road (the
    // board stays for the process): run before the live session ends,
    // whatever happened.
    std::function<void(const std::string& cpu)> afterRoad;
    // The program file the decoder reads, if any, in the road's folder.
    std::string programFile;
    // What the names of the road's files add to "<soc>_<cpu>" ("_wrapped").
    std::string fileSuffix;
    // Whether the core's event triggering is enabled before the recording.
    bool withOperation = false;
    // Each row of the live read and of the saved file's, as it is read; may
    // be empty.
    std::function<void(const HostTesting::Row& row)> liveRow;
    std::function<void(const HostTesting::Row& row)> savedRow;
    // Rows a page of each read, and whether the reads' digests are taken.
    unsigned pageRows = 4096;
    bool digest = true;
};

// Seconds each stage of the road took.
struct RoadTimes {
    // The capture read out of the buffer through the channel driver.
    double readOut = 0;
    // Every row read through the decoder PipeFactory made over the driver.
    double liveRows = 0;
    double save = 0;
    // The saved file loaded through the file channel driver and its decoder
    // made over it.
    double reopen = 0;
    // Every row read from the saved file.
    double savedRows = 0;
};

struct RoadResult {
    // The bytes of the capture and its first ones (at most a synchronisation
    // period or two), the buffer's size as the route tells it ("ETB Size",
    // in bytes), and what its "Buffer Wrapped" answered after the stop and
    // after the read-out.
    std::uint64_t captureBytes = 0;
    std::vector<std::uint8_t> head;
    std::uint64_t bufferBytes = 0;
    std::string wrappedAfterStop;
    std::string wrappedAfterReadOut;
    HostTesting::RowsRead live;
    HostTesting::RowsRead saved;
    RoadTimes times;
    // How far the process's peak resident memory rose above its resident
    // memory at the stop while the road read the capture out, read its rows,
    // saved and reopened it; 0 where the kernel cannot tell.
    std::uint64_t peakRise = 0;
    // The files the road left: the raw capture (<soc>_<cpu><suffix>.bin)
    // and the trace data file (.tdf).
    std::string captureFile;
    std::string traceDataFile;
    // The CPU as the decoders were given it.
    Qx::Kel::Trace::CpuDescriptor Cpu() const
    {
        Qx::Kel::Trace::CpuDescriptor described = cpu;
        described.name = cpuName.c_str();
        return described;
    }
    Qx::Kel::Trace::CpuDescriptor cpu;
    std::string cpuName;
};

// Where a road leaves its files (the program, the raw capture, the trace
// data file): the folder QX_USER_ROAD_FOLDER names, made when missing and
// kept, else the one given.
std::string FilesFolder(const std::string& otherwise);

// Runs the road, its files in the folder. Throws std::runtime_error with
// the step and the reason when a step fails.
RoadResult RunRoad(Road road, const std::string& folder);

}  // namespace UserRoad
