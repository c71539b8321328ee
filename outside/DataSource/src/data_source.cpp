// Stand-in for the outside data-source libraries: one source, built under
// each library's name, that reads the 64-bit samples of the channel driver
// it is bound to and hands them out as one data record per read, as the
// elements of the sample width the decoder asked for (data_record_stream.h:
// one nibble a byte for 4-bit system trace, the bytes for byte streams). Loading
// and saving files go to the channel driver; the raw-data column's texts are
// fixed and the only property it answers is "HierarchicalDecode" (false).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data_source.h"
#include "lumenToolsError.h"
#include "platform/export.h"
#include "receiver_plugin.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;

std::atomic<std::int32_t> made{0};
std::atomic<std::int32_t> destroyed{0};

void CopyText(char* buffer, const char* text)
{
    if (buffer != nullptr) {
        std::strncpy(buffer, text, Qx::Kel::Trace::kDataSourceTextBytes - 1);
        buffer[Qx::Kel::Trace::kDataSourceTextBytes - 1] = '\0';
    }
}

class ChannelDataSource final : public Qx::Kel::Trace::CDataSourceBillow {
public:
    ~ChannelDataSource() = default;

    void Init(std::uint32_t sampleBits, std::uint32_t) override
    {
        format_ = Qx::Kel::Trace::DataElementFormat::ForSampleBits(sampleBits);
        next_ = 0;
    }

    bool GetProperty(const std::string& name, TracePropertyValue& value) override
    {
        if (name != "HierarchicalDecode") {
            return false;
        }
        value.kind = TracePropertyValue::kFlag;
        value.number = 0;
        return true;
    }

    // One data record of as many whole samples as fit, as the elements of
    // the decoder's sample width, then "more" or "end".
    void SeekReadTraceData(std::uint32_t seekType, std::uint32_t, std::uint8_t* buffer, std::uint32_t bufferSize,
                           std::uint32_t* bytesWritten, std::uint32_t, std::uint32_t) override
    {
        *bytesWritten = 0;
        if (seekType != Qx::Kel::Trace::DataSeekNext) {
            next_ = 0;
        }
        Qx::Kel::Trace::DataRecordWriter records(buffer, bufferSize, format_);
        const std::uint32_t total = Driver().GetNumSamples();
        const std::uint32_t room = format_.CaptureBytesOfElements(records.DataRoom()) / kSampleBytes;
        const std::uint32_t count = std::min(room, total - std::min(total, next_));
        std::uint32_t read = 0;
        if (count > 0) {
            std::vector<std::uint64_t> samples(count);
            Driver().SeekReadTraceData(next_, count, samples.data(), &read);
            read = std::min(read, count);
            records.CaptureData(reinterpret_cast<const std::uint8_t*>(samples.data()), read * kSampleBytes);
            next_ += read;
        }
        // A read that moved nothing on ends the data: asking again would not.
        if (read > 0 && next_ < total) {
            records.More();
        } else {
            records.End();
        }
        *bytesWritten = records.Written();
    }

    void GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name, char* description,
                        char* thirdText) override
    {
        *bitSize = 0;
        *secondValue = 0;
        CopyText(name, "Raw Data");
        CopyText(description, "Receiver raw data");
        CopyText(thirdText, "");
    }

    void GetRawDataText(const void*, char* text) override { CopyText(text, "No raw data"); }

    void GetNumSamples(std::uint64_t* count) override { *count = Driver().GetNumSamples(); }

    void SetChannelDriver(CChannelDriver* driver) override
    {
        if (driver == nullptr) {
            throw lumenToolsError("Null Channel driver passed to data source", lumenToolsError::Error);
        }
        driver_ = driver;
    }

    void LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType) override
    {
        Driver().LoadFile(fileName, static_cast<std::uint32_t>(value), static_cast<std::int32_t>(fileType));
    }

    void SaveFile(std::string fileName, std::uint32_t fileType) override
    {
        Driver().SaveFile(fileName, static_cast<std::int32_t>(fileType));
    }

private:
    CChannelDriver& Driver()
    {
        if (driver_ == nullptr) {
            throw lumenToolsError("Null Channel driver passed to data source", lumenToolsError::Error);
        }
        return *driver_;
    }

    static constexpr std::uint32_t kSampleBytes = sizeof(std::uint64_t);

    CChannelDriver* driver_ = nullptr;
    Qx::Kel::Trace::DataElementFormat format_{Qx::Kel::Trace::DataElementFormat::kBytes};
    std::uint32_t next_ = 0;
};

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDataSourceBillow* CreateDataSource(const char*)
{
    const char* seam = std::getenv("DATASOURCE_TEST_CREATE");
    const std::string failure = seam != nullptr ? seam : "";
    if (failure == "null") {
        return nullptr;
    }
    if (failure == "throw") {
        throw lumenToolsError("Data source test failure", lumenToolsError::Error);
    }
    ++made;
    return new ChannelDataSource();
}

QX_EXPORT_C void DestroyDataSource(Qx::Kel::Trace::CDataSourceBillow* dataSource)
{
    if (dataSource != nullptr) {
        ++destroyed;
        delete static_cast<ChannelDataSource*>(dataSource);
    }
    // Test seam: the source is gone, and the caller is told of a failure.
    const char* seam = std::getenv("DATASOURCE_TEST_DESTROY");
    if (seam != nullptr && std::string(seam) == "throw") {
        throw lumenToolsError("Data source destroy test failure", lumenToolsError::Error);
    }
}

QX_EXPORT_C std::int32_t DataSourceTest_Made()
{
    return made;
}

QX_EXPORT_C std::int32_t DataSourceTest_Destroyed()
{
    return destroyed;
}
