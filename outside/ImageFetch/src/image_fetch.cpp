// The library's exports and its reader.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "ImageFetch.h"

namespace {

using Qx::Kel::Trace::CProgramDataSourceCoffIF;
using Qx::Kel::Trace::CpuDescriptor;
using Qx::Kel::Trace::ResolveOption;

class ImageReader;

// What the test controls report; guarded, since decoders read on threads of
// their own.
struct Record {
    std::mutex mutex;
    int made = 0;
    int destroyed = 0;
    ImageReader* live = nullptr;
};

Record& Records()
{
    static Record& record = *new Record;
    return record;
}

class ImageReader : public CProgramDataSourceCoffIF {
public:
    bool ReservedRead1(uint64_t, uint32_t, uint8_t*) override { return false; }
    bool ReservedRead2(uint64_t, uint32_t, uint8_t*) override { return false; }

    bool ReadProgramMemory(uint64_t address, uint32_t byteCount, uint32_t, uint32_t, uint32_t* status,
                           uint64_t* loadAddress, uint32_t* bytesRead, uint8_t* buffer) override
    {
        const bool read = ReadMemory(address, byteCount, bytesRead, buffer);
        if (status != nullptr) {
            *status = read ? 0 : 1;
        }
        if (read && loadAddress != nullptr) {
            *loadAddress = address;
        }
        return read;
    }

    bool ReadMemory(uint64_t address, uint32_t byteCount, uint32_t* bytesRead, uint8_t* buffer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::vector<uint8_t>& image : images_) {
            if (address >= image.size()) {
                continue;
            }
            const uint64_t available = image.size() - address;
            const uint32_t count = available < byteCount ? static_cast<uint32_t>(available) : byteCount;
            if (buffer != nullptr) {
                std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(address), count, buffer);
            }
            if (bytesRead != nullptr) {
                *bytesRead = count;
            }
            return true;
        }
        return false;
    }

    bool ReservedRead5(uint64_t, uint32_t, uint8_t*) override { return false; }

    void SetFileName(const char* fileName) override
    {
        if (fileName == nullptr) {
            return;
        }
        std::ifstream file(fileName, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::lock_guard<std::mutex> lock(mutex_);
        fileNames_.push_back(fileName);
        images_.push_back(std::move(bytes));
    }

    void SetText(std::string) override {}

    void SetResolveOption(const CpuDescriptor&, ResolveOption option) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resolveOption_ = option;
    }

    bool ReservedRead9(uint64_t, uint32_t, uint8_t*) override { return false; }
    bool ReservedRead10(uint64_t, uint32_t, uint8_t*) override { return false; }

    const uint8_t* GetEndianness() override { return &byteOrder_; }

    std::string FileNames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const std::string& name : fileNames_) {
            text += name + "\n";
        }
        return text;
    }

    int Option()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return resolveOption_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> fileNames_;
    std::vector<std::vector<uint8_t>> images_;
    int resolveOption_ = -1;
    uint8_t byteOrder_ = 0;
};

}  // namespace

CProgramDataSourceCoffIF* CreatePrgDataSrc()
{
    // Test seam: IMAGEFETCH_TEST_CREATE=null makes no reader.
    const char* seam = std::getenv("IMAGEFETCH_TEST_CREATE");
    if (seam != nullptr && std::string(seam) == "null") {
        return nullptr;
    }
    try {
        auto* reader = new ImageReader();
        std::lock_guard<std::mutex> lock(Records().mutex);
        ++Records().made;
        Records().live = reader;
        return reader;
    } catch (...) {
        return nullptr;
    }
}

void DestroyPrgDataSrc(CProgramDataSourceCoffIF* reader)
{
    if (reader == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(Records().mutex);
        ++Records().destroyed;
        if (Records().live == reader) {
            Records().live = nullptr;
        }
    }
    delete reader;
}

int ImageFetchTest_ReadersMade()
{
    std::lock_guard<std::mutex> lock(Records().mutex);
    return Records().made;
}

int ImageFetchTest_ReadersDestroyed()
{
    std::lock_guard<std::mutex> lock(Records().mutex);
    return Records().destroyed;
}

const char* ImageFetchTest_LiveFileNames()
{
    static std::string& text = *new std::string;
    std::lock_guard<std::mutex> lock(Records().mutex);
    text = Records().live != nullptr ? Records().live->FileNames() : std::string();
    return text.c_str();
}

int ImageFetchTest_LiveResolveOption()
{
    std::lock_guard<std::mutex> lock(Records().mutex);
    return Records().live != nullptr ? Records().live->Option() : -1;
}
