/*
 * Loads the library that matches a receiver's data format and forwards trace reading and file
 * calls to the source object that library makes. Create is the way in that reports failure as a
 * null pointer and an error text, while the constructor behind it throws. Once construction
 * succeeds source_ is not null, so the forwarding methods use it without a check. The destructor
 * gives the object back to the library that made it.
 */
#include <stdexcept>

#include "lumenToolsError.h"
#include "trace_decoder_impl.h"

namespace EvxTrace {

namespace {

// The data-source library of each receiver data format; the others have
// none.
const struct {
    std::int32_t format;
    const char* library;
} kDataSourceLibraries[] = {
    {1, "OnchipDataSource"}, {2, "ZelDataSource"},  {3, "RivoDataSource"},      {4, "VedraDataSource"},
    {5, "SerlineDataSource"}, {6, "VedraDataSource"}, {7, "MtbStreamDataSource"},
};

}  // namespace

// Formats may share a library: 4 and 6 both give "VedraDataSource". A format with no row, such as
// 0 or 8, gives null, which Create reports as unsupported.
const char* TraceDataSource_t::LibraryOf(std::int32_t dataFormat)
{
    for (const auto& row : kDataSourceLibraries) {
        if (row.format == dataFormat) {
            return row.library;
        }
    }
    return nullptr;
}

TraceDataSource_t* TraceDataSource_t::Create(std::int32_t dataFormat, std::string& error)
{
    const char* library = LibraryOf(dataFormat);
    if (library == nullptr) {
        error = "Unsupported receiver type";
        return nullptr;
    }
    // The constructor reports its own failures as std::runtime_error, so this handler turns them
    // into the error text and the null below.
    try {
        return new TraceDataSource_t(library);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    }
    return nullptr;
}

TraceDataSource_t::TraceDataSource_t(const std::string& library)
{
    std::string error = "Failed to load " + library;
    if (!library_.FindAndLoad(library.c_str())) {
        if (!library_.GetErrorText().empty()) {
            error += ": " + library_.GetErrorText();
        }
        throw std::runtime_error(error);
    }
    // The factory is looked up by its exported name, so a library that loads but lacks the export
    // is still refused here.
    const auto create =
        library_.GetFunction<Qx::Kel::Trace::CreateDataSourceFunction>(Qx::Kel::Trace::kCreateDataSource);
    if (create == nullptr) {
        throw std::runtime_error(error + ": " + library_.GetErrorText());
    }
    // The library's own error type is turned into std::runtime_error because that is the type
    // Create catches.
    try {
        source_ = create("");
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        throw std::runtime_error(error + failure.GetErrorText());
    }
    if (source_ == nullptr) {
        throw std::runtime_error(error + "Null data source returned.");
    }
    destroy_ = library_.GetFunction<Qx::Kel::Trace::DestroyDataSourceFunction>(Qx::Kel::Trace::kDestroyDataSource);
}

TraceDataSource_t::~TraceDataSource_t()
{
    // The object came from the library's factory, so it goes back through the library's destroy
    // function and not through delete. library_ is a member and is still alive while this body
    // runs.
    if (source_ != nullptr && destroy_ != nullptr) {
        destroy_(source_);
    }
}

void TraceDataSource_t::Init(std::uint32_t packetBits, std::uint32_t decoderValue)
{
    source_->Init(packetBits, decoderValue);
}

bool TraceDataSource_t::GetProperty(const std::string& name, TracePropertyValue& value)
{
    return source_->GetProperty(name, value);
}

void TraceDataSource_t::SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                                          std::uint32_t bufferSize, std::uint32_t* bytesWritten,
                                          std::uint32_t streamSelector, std::uint32_t traceId)
{
    source_->SeekReadTraceData(seekType, seekValue, buffer, bufferSize, bytesWritten, streamSelector, traceId);
}

void TraceDataSource_t::GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name,
                                       char* description, char* thirdText)
{
    source_->GetRawDataInfo(bitSize, secondValue, name, description, thirdText);
}

void TraceDataSource_t::GetRawDataText(const void* rawValue, char* text)
{
    source_->GetRawDataText(rawValue, text);
}

void TraceDataSource_t::GetNumSamples(std::uint64_t* count)
{
    source_->GetNumSamples(count);
}

void TraceDataSource_t::SetChannelDriver(Qx::Kel::Trace::CChannelDriver* driver)
{
    source_->SetChannelDriver(driver);
}

void TraceDataSource_t::LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType)
{
    source_->LoadFile(fileName, value, fileType);
}

void TraceDataSource_t::SaveFile(std::string fileName, std::uint32_t fileType)
{
    source_->SaveFile(fileName, fileType);
}

}  // namespace EvxTrace
