// A decoder library of the build set up as the host sets one up: bound by
// base name, its decoder made with CreateFmtrIn and given the CPU, the data
// source and the program image (Init), the chip-identification object and
// the configuration manager, in that order. Everything handed in is
// borrowed and must outlive the host.
#pragma once

#include <string>

#include "cpu_descriptor.h"
#include "fmtr_in.h"
#include "uDll.h"

namespace DecoderTesting {

struct DecoderSetup {
    Qx::Kel::Trace::CpuDescriptor cpu;
    Qx::Kel::Trace::CDataSourceBillow* dataSource = nullptr;
    Qx::Kel::Trace::CProgramDataSource* programData = nullptr;  // may be null
    Qx::Kel::Trace::CChipIdLookup* lookup = nullptr;            // may be null
    Qx::Kel::Trace::CDeviceConfigManager* configManager = nullptr;
};

class DecoderHost {
public:
    // Throws std::runtime_error when the library or an export is missing.
    explicit DecoderHost(const std::string& library);
    // Destroys the decoder through the library.
    ~DecoderHost();
    DecoderHost(const DecoderHost&) = delete;
    DecoderHost& operator=(const DecoderHost&) = delete;

    // Makes and sets up the decoder (a previous one is destroyed first).
    // The CPU record is copied; its name must outlive the decoder. Set-up
    // failures pass on as the library throws them.
    Qx::Kel::Trace::CFmtrInInit& Open(const DecoderSetup& setup);
    void Close();

private:
    QX_KEL::uDll library_;
    Qx::Kel::Trace::CreateFmtrInFunction create_ = nullptr;
    Qx::Kel::Trace::DestroyFmtrInFunction destroy_ = nullptr;
    Qx::Kel::Trace::CFmtrInInit* decoder_ = nullptr;
};

}  // namespace DecoderTesting
