/*
 * Serves program memory reads through a reader object that the ImageFetch library creates and
 * destroys; the first source loads the library and later ones share it. Create runs the
 * constructor, which loads the library and makes a reader, and turns its exceptions into a text
 * and a null result. Reads are forwarded to the reader and fail while there is none. SetFileName
 * replaces the reader, so the names given so far are kept here and handed to the new one; Reset
 * drops them.
 */
#include "program_data_source_coff.h"

#include <mutex>
#include <new>
#include <stdexcept>

#include "ImageFetch.h"
#include "uDll.h"

namespace EvxTrace {

namespace {

constexpr const char* kImageLibrary = "ImageFetch";

// The library, loaded by the first source that needs it and never unloaded:
// readers and their code must outlive every source. A failed load is tried
// again by the next source.
struct ImageLibrary {
    std::mutex mutex;
    QX_KEL::uDll library;
};

ImageLibrary& Library()
{
    // Created on first use and not deleted, so a source destroyed during program exit still finds
    // a live mutex and library.
    static auto* shared = new ImageLibrary();
    return *shared;
}

// Takes the library mutex itself, and std::mutex is not recursive, so a caller must not hold it.
// Callers test the result for null before using it.
template <typename Entry>
Entry Bind(const char* name)
{
    std::lock_guard<std::mutex> lock(Library().mutex);
    return Library().library.GetFunction<Entry>(name);
}

}  // namespace

ProgramDataSourceCoff_t* ProgramDataSourceCoff_t::Create(std::string& error)
{
    // std::bad_alloc is itself a std::exception, so its handler has to come first for the fixed
    // text to be used.
    try {
        return new ProgramDataSourceCoff_t();
    } catch (const std::bad_alloc&) {
        error = "Failed to create program data source: Memory allocation error";
    } catch (const std::exception& failure) {
        error = std::string("Failed to create program data source: ") + failure.what();
    }
    return nullptr;
}

ProgramDataSourceCoff_t::ProgramDataSourceCoff_t()
{
    {
        // The block ends the lock before MakeReader, which takes the same mutex through Bind. The
        // error text is also read under the lock, before another source's load attempt can change
        // it.
        std::lock_guard<std::mutex> lock(Library().mutex);
        if (!Library().library.FindAndLoad(kImageLibrary)) {
            throw std::runtime_error(std::string("Failed to load library ") + kImageLibrary + ":" +
                                     Library().library.GetErrorText());
        }
    }
    const std::string failure = MakeReader();
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
}

ProgramDataSourceCoff_t::~ProgramDataSourceCoff_t()
{
    if (reader_ != nullptr) {
        if (const auto destroy = Bind<DestroyPrgDataSrc_t>("DestroyPrgDataSrc")) {
            destroy(reader_);
        }
    }
}

// Returns an empty text on success, else the reason. It overwrites reader_ without releasing it,
// which is why RenewReader destroys the old reader first.
std::string ProgramDataSourceCoff_t::MakeReader()
{
    const auto create = Bind<CreatePrgDataSrc_t>("CreatePrgDataSrc");
    if (create == nullptr) {
        return std::string("Function CreatePrgDataSrc not exported by library ") + kImageLibrary;
    }
    reader_ = create();
    return reader_ != nullptr ? std::string() : std::string("Program data source creation failed.");
}

std::string ProgramDataSourceCoff_t::RenewReader()
{
    if (reader_ != nullptr) {
        if (const auto destroy = Bind<DestroyPrgDataSrc_t>("DestroyPrgDataSrc")) {
            destroy(reader_);
        }
        // Cleared at once because MakeReader returns without touching reader_ when the create
        // function is missing; the destroyed reader would otherwise still be called.
        reader_ = nullptr;
    }
    return MakeReader();
}

bool ProgramDataSourceCoff_t::ReservedRead1(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer)
{
    return reader_ != nullptr && reader_->ReservedRead1(address, byteCount, buffer);
}

bool ProgramDataSourceCoff_t::ReservedRead2(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer)
{
    return reader_ != nullptr && reader_->ReservedRead2(address, byteCount, buffer);
}

bool ProgramDataSourceCoff_t::ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t first,
                                                std::uint32_t second, std::uint32_t* status,
                                                std::uint64_t* loadAddress, std::uint32_t* bytesRead,
                                                std::uint8_t* buffer)
{
    return reader_ != nullptr &&
           reader_->ReadProgramMemory(address, byteCount, first, second, status, loadAddress, bytesRead, buffer);
}

bool ProgramDataSourceCoff_t::ReadMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t* bytesRead,
                                         std::uint8_t* buffer)
{
    return reader_ != nullptr && reader_->ReadMemory(address, byteCount, bytesRead, buffer);
}

bool ProgramDataSourceCoff_t::ReservedRead5(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer)
{
    return reader_ != nullptr && reader_->ReservedRead5(address, byteCount, buffer);
}

void ProgramDataSourceCoff_t::SetFileName(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0') {
        return;
    }
    // A reader keeps position state of its files; a fresh one sees only the
    // current list.
    RenewReader();
    // Only the last name is compared: A, A is kept as A, but A, B, A as three entries. The name is
    // stored even when no reader could be made, so a later SetFileName that gets one passes it on.
    if (fileNames_.empty() || fileNames_.back() != fileName) {
        fileNames_.emplace_back(fileName);
    }
    if (reader_ != nullptr) {
        for (const std::string& name : fileNames_) {
            reader_->SetFileName(name.c_str());
        }
    }
}

void ProgramDataSourceCoff_t::SetText(std::string text)
{
    if (reader_ != nullptr) {
        reader_->SetText(std::move(text));
    }
}

void ProgramDataSourceCoff_t::SetResolveOption(const Qx::Kel::Trace::CpuDescriptor& cpu,
                                               Qx::Kel::Trace::ResolveOption option)
{
    if (reader_ != nullptr) {
        reader_->SetResolveOption(cpu, option);
    }
}

bool ProgramDataSourceCoff_t::ReservedRead9(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer)
{
    return reader_ != nullptr && reader_->ReservedRead9(address, byteCount, buffer);
}

bool ProgramDataSourceCoff_t::ReservedRead10(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer)
{
    return reader_ != nullptr && reader_->ReservedRead10(address, byteCount, buffer);
}

// Returns the address of a member and not the reader's own pointer, so the result stays valid when
// the reader is replaced. Without a reader, or a value from it, the last copy stands.
const std::uint8_t* ProgramDataSourceCoff_t::GetEndianness()
{
    if (reader_ != nullptr) {
        if (const std::uint8_t* value = reader_->GetEndianness()) {
            byteOrderCopy_ = *value;
        }
    }
    return &byteOrderCopy_;
}

bool ProgramDataSourceCoff_t::Reset()
{
    fileNames_.clear();
    RenewReader();
    return reader_ != nullptr;
}

}  // namespace EvxTrace
