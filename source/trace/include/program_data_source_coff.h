// The session's program data source of one CPU: the owner of a reader made by
// the program-image library ImageFetch. It keeps the program files named to
// it (a name repeated at once counts once), makes the reader again for every
// new name and gives it all of them, and forwards every read to it. Without a
// reader the reads answer false (or null) and the settings go nowhere.
//
// The library is loaded by name on first use and stays loaded for the rest
// of the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_data_source.h"

namespace EvxTrace {

class ProgramDataSourceCoff_t : public Qx::Kel::Trace::CProgramDataSourceCoffIF {
public:
    // A new source with a reader; null with "Failed to create program data
    // source: <reason>" when the library or the reader cannot be had.
    static ProgramDataSourceCoff_t* Create(std::string& error);

    // Destroys the reader; the library stays loaded.
    ~ProgramDataSourceCoff_t() override;

    ProgramDataSourceCoff_t(const ProgramDataSourceCoff_t&) = delete;
    ProgramDataSourceCoff_t& operator=(const ProgramDataSourceCoff_t&) = delete;

    bool ReservedRead1(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) override;
    bool ReservedRead2(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) override;
    bool ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t first, std::uint32_t second,
                           std::uint32_t* status, std::uint64_t* loadAddress, std::uint32_t* bytesRead,
                           std::uint8_t* buffer) override;
    bool ReadMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t* bytesRead,
                    std::uint8_t* buffer) override;
    bool ReservedRead5(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) override;
    // A null or empty name changes nothing. Otherwise the name joins the
    // list (unless it is the last one already), and a new reader gets every
    // name in list order; a reader that cannot be made leaves none.
    void SetFileName(const char* fileName) override;
    void SetText(std::string text) override;
    void SetResolveOption(const Qx::Kel::Trace::CpuDescriptor& cpu,
                          Qx::Kel::Trace::ResolveOption option) override;
    bool ReservedRead9(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) override;
    bool ReservedRead10(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) override;
    // The same address on every call: a copy of the reader's byte-order
    // value, read again on each call while there is a reader.
    const std::uint8_t* GetEndianness() override;

    // Forgets every file name and makes the reader again; whether there is
    // one now. Called before a newly loaded program's file is named.
    bool Reset();

    const std::vector<std::string>& FileNames() const { return fileNames_; }

private:
    // Throws std::runtime_error with the reason.
    ProgramDataSourceCoff_t();

    // Destroys the reader, then makes a new one; "" or the reason.
    std::string RenewReader();
    // A new reader; "" or the reason.
    std::string MakeReader();

    Qx::Kel::Trace::CProgramDataSourceCoffIF* reader_ = nullptr;
    std::uint8_t byteOrderCopy_ = 0;
    std::vector<std::string> fileNames_;
};

}  // namespace EvxTrace
