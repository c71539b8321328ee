// The stand-in of the file channel driver library: drivers that record what
// they were made with, identify themselves as drivers over saved files and
// serve the 8-byte samples of the file they loaded.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "VedraFileChannelDriverTesting.h"
#include "lumenToolsError.h"
#include "platform/export.h"
#include "scripted_channel_driver.h"
#include "vedra_file_channel_driver.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;

class RecordingFileDriver : public EMUCDTesting::ScriptedChannelDriver {
public:
    explicit RecordingFileDriver(const char* text)
        : ScriptedChannelDriver(""), createdWith_(text != nullptr ? text : "(null)")
    {
    }

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override
    {
        if (name != nullptr && std::strcmp(name, "DUMMY") == 0) {
            throw lumenToolsError("Vedra file channel driver", "Vedra file channel driver doesn't support",
                                  lumenToolsError::Information);
        }
        ScriptedChannelDriver::GetAttribute(name, attribute);
    }

    // A raw file whole, or the samples section of a trace data file; the
    // type is not looked at.
    void LoadFile(std::string fileName, std::uint32_t, std::int32_t) override
    {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::ifstream file(fileName, std::ios::binary);
        if (TdfFile::IsTdfFile(fileName.c_str())) {
            std::uint32_t sectionSize = 0;
            try {
                TdfFile::LocateSection(fileName.c_str(), kSampleSection, kSampleSectionVersion, offset, sectionSize);
            } catch (const lumenToolsError&) {
                CouldNotLoad(fileName);
            }
            size = sectionSize;
        } else if (file && file.seekg(0, std::ios::end)) {
            size = static_cast<std::uint64_t>(file.tellg());
        } else {
            CouldNotLoad(fileName);
        }
        // A partial last sample keeps zeros in its missing bytes.
        std::vector<std::uint64_t> samples((size + kSampleBytes - 1) / kSampleBytes, 0);
        file.seekg(static_cast<std::streamoff>(offset));
        if (!file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(size))) {
            CouldNotLoad(fileName);
        }
        samples_ = std::move(samples);
    }

    std::uint32_t GetNumSamples() override
    {
        return static_cast<std::uint32_t>(std::min<std::size_t>(samples_.size(), UINT32_MAX));
    }

    void SeekReadTraceData(std::uint32_t firstSample, std::uint32_t sampleCount, std::uint64_t* buffer,
                           std::uint32_t* samplesRead) override
    {
        const std::size_t first = std::min<std::size_t>(firstSample, samples_.size());
        const std::size_t count = buffer != nullptr ? std::min<std::size_t>(sampleCount, samples_.size() - first) : 0;
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(first), count, buffer);
        if (samplesRead != nullptr) {
            *samplesRead = static_cast<std::uint32_t>(count);
        }
    }

    const std::string& CreatedWith() const { return createdWith_; }

private:
    static constexpr const char* kSampleSection = "BinTraceData";
    static constexpr std::uint32_t kSampleSectionVersion = 1;
    static constexpr std::uint64_t kSampleBytes = sizeof(std::uint64_t);

    [[noreturn]] static void CouldNotLoad(const std::string& fileName)
    {
        throw lumenToolsError("Vedra file channel driver", "Could not load " + fileName, lumenToolsError::Error);
    }

    std::string createdWith_;
    std::vector<std::uint64_t> samples_;
};

struct Simulation {
    std::mutex lock;
    bool nullDriver = false;
    bool createThrows = false;
    bool destroyThrows = false;
    std::map<CChannelDriver*, std::unique_ptr<RecordingFileDriver>> drivers;
};

Simulation& State()
{
    static Simulation& simulation = *new Simulation;
    return simulation;
}

[[noreturn]] void Refuse(const char* what)
{
    throw lumenToolsError(std::string("VedraFileChannelDriver: ") + what + " refused", lumenToolsError::Error);
}

}  // namespace

QX_EXPORT_C CChannelDriver* CreateChannelDriver(const char* text)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.createThrows) {
        Refuse("CreateChannelDriver");
    }
    if (state.nullDriver) {
        return nullptr;
    }
    auto driver = std::make_unique<RecordingFileDriver>(text);
    CChannelDriver* made = driver.get();
    state.drivers.emplace(made, std::move(driver));
    return made;
}

QX_EXPORT_C void DestroyChannelDriver(CChannelDriver* driver)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.destroyThrows) {
        Refuse("DestroyChannelDriver");
    }
    state.drivers.erase(driver);
}

QX_EXPORT_C void VedraFileChannelDriverTest_Reset()
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.nullDriver = false;
    state.createThrows = false;
    state.destroyThrows = false;
    state.drivers.clear();
}

QX_EXPORT_C void VedraFileChannelDriverTest_SetFailures(bool null, bool throws, bool destroyThrows)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.nullDriver = null;
    state.createThrows = throws;
    state.destroyThrows = destroyThrows;
}

QX_EXPORT_C const char* VedraFileChannelDriverTest_CreatedWith(CChannelDriver* driver)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    const auto found = state.drivers.find(driver);
    return found != state.drivers.end() ? found->second->CreatedWith().c_str() : nullptr;
}

QX_EXPORT_C int VedraFileChannelDriverTest_LiveDrivers()
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    return static_cast<int>(state.drivers.size());
}
