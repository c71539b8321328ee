/*
 * Builds a trace decoder for one CPU and receiver from a decoder library, a data source, a
 * configuration manager and, for most data types, a program data source, then forwards the
 * caller's requests to it. The trace route decides which libraries and which manager are used.
 * Construct is the entry that turns exceptions into an error text and null, and Release ends the
 * object's life. A finished object holds one reference on the device's session from the end of its
 * constructor to its destructor. Saving either writes raw data with a separate configuration file
 * or adds sections to one file, depending on the file type.
 */
#include "trace_decoder_impl.h"

#include <cstdlib>
#include <stdexcept>

#include "chip_id_lookup.h"
#include "config_sections.h"
#include "lumenToolsError.h"
#include "platform_log.h"
#include "program_data_source.h"
#include "session_config_manager.h"
#include "session_device.h"
#include "trace_route.h"

namespace EvxTrace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::ResolveOption;

// The helpers below log under this name too, since they run as part of construction.
constexpr const char* kConstruct = "EvxTrace::TraceDecoderImpl_t::Construct";

// The trace data types with a manager of their own; the others are Arm.
constexpr std::int32_t kSystemTrace = 1;
// Together with kSystemTrace this type skips the program data source in the constructor. It has no
// case in MakeConfigManager, so it gets the Arm manager.
constexpr std::int32_t kNoProgramData = 2;
constexpr std::int32_t kDspTrace = 4;
constexpr std::int32_t kMicroTraceBuffer = 5;
// The attribute type of an integer.
constexpr std::int32_t kIntegerAttribute = 2;

// The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
void Progress(const char* text)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConstruct, "%s", text);
}

const char* ResolveOptionText(ResolveOption option)
{
    switch (option) {
    case Qx::Kel::Trace::ResolveFromImage:
        return "Resolve Image Only";
    case Qx::Kel::Trace::ResolveFromImageAndTarget:
        return "Resolve Image and Target";
    default:
        return "Resolve Target Only";
    }
}

// Returns a new manager that the caller must own, or null, which the constructor turns into an
// exception carrying the error text. A data type without a case, such as 2 or 3, takes the Arm
// branch.
DeviceConfigManager_t* MakeConfigManager(std::int32_t dataType, DecoderDevice_t* device, const std::string& cpuName,
                                         const std::string& receiverName, std::string& error)
{
    switch (dataType) {
    case kDspTrace:
        Progress("Creating DSP Config Manager");
        return DeviceConfigManagerDsp_t::Construct(device, cpuName, receiverName, error);
    case kSystemTrace:
        Progress("Creating STM Config Manager");
        return DeviceConfigManagerStm_t::Construct(device, cpuName, receiverName, error);
    case kMicroTraceBuffer:
        Progress("Creating MTB Config Manager");
        return DeviceConfigManagerMtb_t::Construct(device, cpuName, receiverName, error);
    default:
        Progress("Creating ARM Config Manager");
        return DeviceConfigManagerArm_t::Construct(device, cpuName, receiverName, error);
    }
}

// SaveSections reports its failures through this, as lumenToolsError, while the constructor throws
// std::runtime_error. Construct has a handler for both.
[[noreturn]] void ThrowError(const std::string& text)
{
    throw lumenToolsError(text, lumenToolsError::Error);
}

}  // namespace

// The caller owns the result and ends it with Release. When the constructor throws, the language
// frees the memory of the new expression, so only the text has to be kept here. The last handler
// keeps every other exception type from leaving this method.
TraceDecoderImpl_t* TraceDecoderImpl_t::Construct(DecoderDevice_t* device, const std::string& cpuName,
                                                  const std::string& receiverName,
                                                  Qx::Kel::Trace::CChannelDriver* channelDriver,
                                                  const std::string& programFile, std::string& error)
{
    try {
        return new TraceDecoderImpl_t(device, cpuName, receiverName, channelDriver, programFile);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    } catch (const lumenToolsError& failure) {
        error = failure.GetErrorText();
    } catch (...) {
        error = "Unexpected exception thrown from trace decoder constructor";
    }
    PLATFORM_LOG(PLATFORM_LOG_ERROR, kConstruct, "%s", error.c_str());
    return nullptr;
}

// For a recorded session the image is the only source, and the device's program file stands in
// when the caller named none. For a live one the caller's file decides: with "a.out" on the
// device, "a.out" gives image and target, "b.out" gives image only, and an empty name gives target
// only with fileName left empty.
ResolveOption TraceDecoderImpl_t::ChooseResolveOption(bool fromFile, const std::string& programFile,
                                                      const std::string& deviceProgramFile, std::string& fileName)
{
    if (fromFile) {
        fileName = programFile.empty() ? deviceProgramFile : programFile;
        return Qx::Kel::Trace::ResolveFromImage;
    }
    fileName = programFile;
    if (programFile.empty()) {
        return Qx::Kel::Trace::ResolveFromTarget;
    }
    return programFile == deviceProgramFile ? Qx::Kel::Trace::ResolveFromImageAndTarget
                                            : Qx::Kel::Trace::ResolveFromImage;
}

// The steps up to the CPU information make nothing that needs ReleaseParts, so they may throw
// directly. The later steps run inside the try block because the destructor does not run for an
// object whose constructor throws.
TraceDecoderImpl_t::TraceDecoderImpl_t(DecoderDevice_t* device, const std::string& cpuName,
                                       const std::string& receiverName, Qx::Kel::Trace::CChannelDriver* channelDriver,
                                       const std::string& programFile)
    : channelDriver_(channelDriver),
      device_(device),
      programFile_(programFile),
      cpuName_(cpuName),
      receiverName_(receiverName)
{
    if (channelDriver_ == nullptr) {
        throw std::runtime_error("Null channel driver pointer past into decoder constructor");
    }
    std::string error;
    TraceRoute_t* route = device_->GetTraceRoute(cpuName_, receiverName_, error);
    if (route == nullptr) {
        throw std::runtime_error("Could not locate trace route");
    }
    std::int32_t dataType = 0;
    std::int32_t dataFormat = 0;
    std::string libraryName;
    // This one answer steers the rest: dataType picks the configuration manager and whether
    // program data is needed, dataFormat picks the data source library, and libraryName is the
    // decoder library to load.
    if (!route->GetDspStreamDecoderInfo(dataType, dataFormat, libraryName, error)) {
        throw std::runtime_error(error);
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConstruct, "Loading %s", libraryName.c_str());
    if (!decoderLibrary_.FindAndLoad(libraryName.c_str())) {
        throw std::runtime_error("Failed to load library " + libraryName + ":" + decoderLibrary_.GetErrorText());
    }
    Progress("Getting CPU Information");
    if (!device_->GetCpuInfo(cpuName_, cpuInfo_, error)) {
        throw std::runtime_error(error);
    }
    // The name is copied into a member and the structure is pointed at that copy, so the text
    // lives as long as this object. A null name becomes an empty string. cpuInfoName_ must not
    // change afterwards, or cpuInfo_.name could dangle.
    cpuInfoName_ = cpuInfo_.name != nullptr ? cpuInfo_.name : "";
    cpuInfo_.name = cpuInfoName_.c_str();

    // From here on a failure releases what was made.
    try {
        Progress("Creating data source");
        dataSource_.reset(TraceDataSource_t::Create(dataFormat, error));
        if (dataSource_ == nullptr) {
            throw std::runtime_error(error);
        }
        Progress("Setting Channel Driver");
        // The data source gets its channel driver before the decoder is given the data source in
        // Init.
        dataSource_->SetChannelDriver(channelDriver_);
        Progress("Creating Device Identifier");
        chipIdLookup_ = device_->GetChipIdLookup();
        if (chipIdLookup_ == nullptr) {
            throw std::runtime_error("");
        }
        configManager_.reset(MakeConfigManager(dataType, device_, cpuName_, receiverName_, error));
        if (configManager_ == nullptr) {
            throw std::runtime_error(error);
        }
        // A device that is not live means the trace comes from a file. The flag steers the choice
        // of program image below and is also passed to the decoder's Init.
        fromFile_ = !device_->IsLive();
        // System trace and type 2 leave programDataSource_ at its initial value, and that value is
        // what Init then receives.
        if (dataType != kSystemTrace && dataType != kNoProgramData) {
            Progress("Getting program data source");
            // The device hands out this pointer and ReleaseParts does not free it, unlike the data
            // source and the configuration manager.
            programDataSource_ = device_->GetProgramDataSource(cpuName_, error);
            if (programDataSource_ == nullptr) {
                throw std::runtime_error(error);
            }
            Progress("Getting out file name");
            const std::string deviceProgramFile = device_->GetProgramFile(cpuName_);
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConstruct, "Outfile name is %s", deviceProgramFile.c_str());
            std::string fileName;
            const ResolveOption option = ChooseResolveOption(fromFile_, programFile_, deviceProgramFile, fileName);
            // The name is empty when a live session has no program file from the caller, or when a
            // recorded one has none from either side. The source then keeps the file name it had,
            // but its resolve option is still set.
            if (!fileName.empty()) {
                PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConstruct, "Setting program data source outfile name to %s",
                             fileName.c_str());
                programDataSource_->SetFileName(fileName.c_str());
            }
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConstruct, "Setting program data source Resolve Option to: %s",
                         ResolveOptionText(option));
            programDataSource_->SetResolveOption(cpuInfo_, option);
        }
        Progress("Creating Decoder");
        const auto create = decoderLibrary_.GetFunction<Qx::Kel::Trace::CreateFmtrInFunction>(
            Qx::Kel::Trace::kCreateFmtrIn);
        if (create == nullptr) {
            throw std::runtime_error("Function CreateFmtrIn not exported by decoder library " + libraryName);
        }
        // The decoder is a raw pointer made by the library's factory, so it must go back through
        // the library's destroy function in ReleaseParts.
        decoder_ = create();
        if (decoder_ == nullptr) {
            throw std::runtime_error("Decoder creation failed.");
        }
        Progress("Calling Decoder Init");
        // Init comes first and receives the address of the member cpuInfo_, not of a local, along
        // with raw pointers to parts this object holds. Ownership stays here.
        decoder_->Init(&cpuInfo_, dataSource_.get(), programDataSource_, fromFile_);
        Progress("Calling Decoder InitConfiguration");
        // The value is passed by address and is a local, so the pointer is good only until this
        // block ends.
        const unsigned configuration = 0;
        decoder_->InitConfiguration(&configuration);
        Progress("Setting Device Identifier");
        decoder_->SetChipIdLookup(chipIdLookup_);
        Progress("Setting Device Configuration Manager");
        decoder_->InitDeviceConfigManager(configManager_.get());
    } catch (...) {
        // Without this call a decoder already made would be lost, since no destructor follows. The
        // plain rethrow keeps the exception's type, which Construct needs to pick the matching
        // handler.
        ReleaseParts();
        throw;
    }
    // The reference is taken last, after everything that can fail and be cleaned up above, so a
    // failed construction has no reference to give back. The destructor's ReleaseSession is its
    // counterpart.
    device_->AddRefSession();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kConstruct, "Created decoder %p", static_cast<void*>(this));
}

// The parts are released while the session reference is still held, and the reference is dropped
// last.
TraceDecoderImpl_t::~TraceDecoderImpl_t()
{
    ReleaseParts();
    device_->ReleaseSession();
}

// Shared by the destructor and the constructor's failure path, so it has to accept any part being
// absent.
void TraceDecoderImpl_t::ReleaseParts()
{
    dataSource_.reset();
    configManager_.reset();
    if (decoder_ != nullptr) {
        // The destroy function is looked up in the same library that made the decoder, so
        // decoderLibrary_ must still be loaded here. As a member it outlives the destructor's
        // body.
        const auto destroy = decoderLibrary_.GetFunction<Qx::Kel::Trace::DestroyFmtrInFunction>(
            Qx::Kel::Trace::kDestroyFmtrIn);
        if (destroy != nullptr) {
            destroy(decoder_);
        }
        // Clearing the pointer makes a repeated call do nothing and turns on the null checks of
        // the forwarding methods.
        decoder_ = nullptr;
    }
}

// The object must have come from new, as Construct makes it, and neither it nor the manager it
// handed out may be used after this call.
void TraceDecoderImpl_t::Release()
{
    delete this;
}

// The manager stays owned by this object, so the caller must not delete it.
Qx::Kel::Trace::CDeviceConfigManager* TraceDecoderImpl_t::GetDeviceConfigManager()
{
    return configManager_.get();
}

Qx::Kel::Trace::CProgramDataSource* TraceDecoderImpl_t::GetProgramDataSource()
{
    return programDataSource_;
}

// The unformatted compressed type bypasses the decoder: the data source writes the raw data, and
// the configuration goes beside it, so "run.bin" is joined by "run.bin.dcm". Every other type is
// passed to SaveSections, which can throw lumenToolsError.
void TraceDecoderImpl_t::SaveFile(const std::string& fileName, std::uint32_t fileType)
{
    static constexpr const char* kFunction = "EvxTrace::TraceDecoderImpl_t::SaveFile";
    if (decoder_ == nullptr) {
        return;
    }
    PLATFORM_LOG_ENTRY(kFunction);
    if (fileType == Qx::Kel::Trace::kTraceFileUnformattedCompressed) {
        if (dataSource_ != nullptr) {
            dataSource_->SaveFile(fileName, fileType);
        }
        if (configManager_ != nullptr) {
            configManager_->SaveConfiguration(fileName + ".dcm", static_cast<std::int32_t>(fileType));
        }
    } else {
        SaveSections(fileName, fileType);
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, nullptr);
}

// The chip lookup, the decode information and the decoder write under the same file name, in that
// order. A failure throws at once, so the sections written before it have already been saved.
void TraceDecoderImpl_t::SaveSections(const std::string& fileName, std::uint32_t fileType)
{
    chipIdLookup_->SaveConfiguration(fileName, static_cast<std::int32_t>(fileType));
    std::string error;
    // The constructor does not keep the route, so it is looked up again by the same CPU and
    // receiver names.
    TraceRoute_t* route = device_->GetTraceRoute(cpuName_, receiverName_, error);
    if (route == nullptr) {
        ThrowError(error);
    }
    ConfigFile::TraceDecodeInfo_t info;
    if (!route->GetDspStreamDecoderInfo(info.dataType, info.dataFormat, info.decoderName, error)) {
        ThrowError(error);
    }
    std::string atbId;
    std::int32_t type = 0;
    if (!route->GetTraceAttribute("ATBID", atbId, type, error)) {
        ThrowError(error);
    }
    // The attribute arrives as text with a type code, and only the integer type may go on to the
    // number conversion below.
    if (type != kIntegerAttribute) {
        ThrowError("Internal error: attribute type was incorrect");
    }
    // The text is read as decimal, so "17" gives 17. Reading stops at the first character that is
    // not a digit, and text with no leading number gives 0.
    info.atbId = static_cast<std::uint32_t>(std::strtoul(atbId.c_str(), nullptr, 10));
    if (!ConfigFile::TraceDecode_t(fileName, fileType).Save(info, error)) {
        ThrowError(error);
    }
    decoder_->SaveFile(fileName, fileType);
}

// This and the forwarding methods below do nothing without a decoder. Those that fill outputs then
// leave them as the caller passed them, so a caller that needs a known value must set it
// beforehand.
void TraceDecoderImpl_t::PreprocessTraceData()
{
    if (decoder_ != nullptr) {
        decoder_->PreprocessTraceData();
    }
}

void TraceDecoderImpl_t::PreprocessTraceDataGetTimeStampRange(std::uint64_t* first, std::uint64_t* last)
{
    if (decoder_ != nullptr) {
        decoder_->PreprocessTraceDataGetTimeStampRange(first, last);
    }
}

void TraceDecoderImpl_t::GetNumberOfColumns(int* count)
{
    if (decoder_ != nullptr) {
        decoder_->GetNumberOfColumns(count);
    }
}

void TraceDecoderImpl_t::GetColumnInfo(int column, int* inputCode, int* bitSize, bool* isText, std::string& name,
                                       std::string& shortName, std::string& description)
{
    if (decoder_ != nullptr) {
        decoder_->GetColumnInfo(column, inputCode, bitSize, isText, name, shortName, description);
    }
}

void TraceDecoderImpl_t::GetColumnByteSize(unsigned bitSize, int* bytes)
{
    if (decoder_ != nullptr) {
        decoder_->GetColumnByteSize(bitSize, bytes);
    }
}

void TraceDecoderImpl_t::AddColumn(int column, bool asText)
{
    if (decoder_ != nullptr) {
        decoder_->AddColumn(column, asText);
    }
}

void TraceDecoderImpl_t::GetAddedColumnIndexes(int* count, int* columns)
{
    if (decoder_ != nullptr) {
        decoder_->GetAddedColumnIndexes(count, columns);
    }
}

void TraceDecoderImpl_t::SeekRead(Qx::Kel::Trace::eTraceSeek seekPosition, unsigned percentage,
                                  const Qx::Kel::Trace::TracePosition* position, unsigned numberOfSamples,
                                  unsigned* returned, std::uint8_t* dataBuffer,
                                  Qx::Kel::Trace::TracePosition* tracePositionBuffer, std::uint8_t* validBuffer,
                                  std::string& textBuffer)
{
    if (decoder_ != nullptr) {
        decoder_->SeekRead(seekPosition, percentage, position, numberOfSamples, returned, dataBuffer,
                           tracePositionBuffer, validBuffer, textBuffer);
    }
}

void TraceDecoderImpl_t::GetValueTextAndDescription(int key, const void* value, std::string& text,
                                                    std::string& description)
{
    if (decoder_ != nullptr) {
        decoder_->GetValueTextAndDescription(key, value, text, description);
    }
}

void TraceDecoderImpl_t::GetValueText(int key, const void* value, std::string& text)
{
    if (decoder_ != nullptr) {
        decoder_->GetValueText(key, value, text);
    }
}

void TraceDecoderImpl_t::GetValueDescription(int key, const void* value, std::string& description)
{
    if (decoder_ != nullptr) {
        decoder_->GetValueDescription(key, value, description);
    }
}

void TraceDecoderImpl_t::ForwardToSampleManager(std::string& text)
{
    if (decoder_ != nullptr) {
        decoder_->ForwardToSampleManager(text);
    }
}

void TraceDecoderImpl_t::TposCompare(const Qx::Kel::Trace::TracePosition* a, const Qx::Kel::Trace::TracePosition* b,
                                     int* result)
{
    if (decoder_ != nullptr) {
        decoder_->TposCompare(a, b, result);
    }
}

// The reset is requested through the decoder, and dataSource_ is not touched directly here.
void TraceDecoderImpl_t::DataSourceReset()
{
    if (decoder_ != nullptr) {
        decoder_->DataSourceReset();
    }
}

// Loading goes to the decoder for every file type, while SaveFile chooses between the data source
// and the decoder by type.
void TraceDecoderImpl_t::LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType)
{
    if (decoder_ != nullptr) {
        decoder_->LoadFile(fileName, argument, fileType);
    }
}

// With a result to return, a missing decoder shows up as null here and in GetPreprocessedData.
Qx::Kel::Trace::CFileCompanion* TraceDecoderImpl_t::GetOverlayInfo()
{
    return decoder_ != nullptr ? decoder_->GetOverlayInfo() : nullptr;
}

void TraceDecoderImpl_t::GetProgress(int* progress)
{
    if (decoder_ != nullptr) {
        decoder_->GetProgress(progress);
    }
}

void* TraceDecoderImpl_t::GetPreprocessedData()
{
    return decoder_ != nullptr ? decoder_->GetPreprocessedData() : nullptr;
}

void TraceDecoderImpl_t::GetEventBitNames(std::string& names)
{
    if (decoder_ != nullptr) {
        decoder_->GetEventBitNames(names);
    }
}

void TraceDecoderImpl_t::ReservedOperation()
{
    if (decoder_ != nullptr) {
        decoder_->ReservedOperation();
    }
}

void TraceDecoderImpl_t::GetColumnMask(int column, bool* needsMask, std::uint64_t* mask)
{
    if (decoder_ != nullptr) {
        decoder_->GetColumnMask(column, needsMask, mask);
    }
}

}  // namespace EvxTrace
