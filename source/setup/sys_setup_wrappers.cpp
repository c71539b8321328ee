#include "sys_setup_wrappers.h"

#include <vector>

namespace EvxTrace {

namespace {

const char kNotConnected[] = "Wrapper object not connected to a DLL object";

// Text getters start at 80 characters and double; a parser that keeps
// reporting longer texts is stopped at 1 MiB instead of looping for ever.
constexpr int32_t kFirstTextCapacity = 80;
constexpr int32_t kTextCapacityLimit = 1 << 20;

using TextGetter = SysExceptionHandle (*)(SysHandle, char*, int32_t, int32_t*);
using Release = void (*)(SysHandle);

SysHandle Connected(SysHandle handle)
{
    if (handle == nullptr) {
        throw new SysSetupException(kNotConnected);
    }
    return handle;
}

void Check(SysExceptionHandle exception)
{
    if (exception == nullptr) {
        return;
    }
    const char* text = SysSetupExceptionGetMessage(exception);
    std::string message = text != nullptr ? text : "";
    SysFreeSetupException(exception);
    throw new SysSetupException(std::move(message));
}

void Free(SysHandle handle, Release release)
{
    if (handle != nullptr) {
        release(handle);
    }
}

void Replace(SysHandle& held, SysHandle fresh, Release release)
{
    Free(held, release);
    held = fresh;
}

int32_t ReadCount(SysExceptionHandle (*getter)(SysHandle, int32_t*), SysHandle list)
{
    int32_t count = 0;
    Check(getter(Connected(list), &count));
    return count;
}

// The target takes the list's item, freeing the handle it held.
void ReadItem(SysExceptionHandle (*getter)(SysHandle, int32_t, SysHandle*), SysHandle list, int32_t index,
              SysHandle& target)
{
    SysHandle fresh = nullptr;
    Check(getter(Connected(list), index, &fresh));
    Replace(target, fresh, SysFreeProperties);
}

void ReadText(TextGetter getter, SysHandle handle, std::string& text)
{
    Connected(handle);
    for (int32_t capacity = kFirstTextCapacity;; capacity *= 2) {
        std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, '\0');
        int32_t length = 0;
        Check(getter(handle, buffer.data(), capacity, &length));
        if (length < capacity) {
            text = buffer.data();
            return;
        }
        if (capacity > kTextCapacityLimit / 2) {
            throw new SysSetupException("name too long");
        }
    }
}

}  // namespace

SysProperties::~SysProperties()
{
    Free(handle_, SysFreeProperties);
}

int32_t SysProperties::GetPropertyInteger(const char* name)
{
    int32_t value = 0;
    Check(SysPropertiesGetPropertyInteger(Connected(handle_), name, &value, 0));
    return value;
}

void SysBoard::GetName(std::string& name)
{
    ReadText(SysGetBoardName, handle_, name);
}

void SysBoard::GetDataFileLocation(std::string& path)
{
    ReadText(SysGetBoardDataFileLocation, handle_, path);
}

void SysBoard::SetDataFileLocation(const std::string& path)
{
    Check(SysSetBoardDataFileLocation(Connected(handle_), path.c_str()));
}

void SysBoard::GenerateBoardDatFile(const std::string& path)
{
    Check(SysBoardGenerateBoardDatFile(Connected(handle_), path.c_str(), 2));
}

void SysBoard::GetProcessors(SysProcessors& processors)
{
    SysHandle fresh = nullptr;
    Check(SysGetProcessors(Connected(handle_), &fresh));
    Replace(processors.handle_, fresh, SysFreeProcessors);
}

SysProcessor::SysProcessor(const SysProcessor& source) : SysDevice()
{
    handle_ = source.handle_ != nullptr ? SysCloneProcessor(source.handle_) : nullptr;
}

SysProcessor& SysProcessor::operator=(const SysProcessor& source)
{
    if (this != &source) {
        Replace(handle_, source.handle_ != nullptr ? SysCloneProcessor(source.handle_) : nullptr, SysFreeProcessor);
    }
    return *this;
}

void SysProcessor::GetName(std::string& name)
{
    ReadText(SysGetProcessorName, handle_, name);
}

void SysProcessor::GetDataFileLocation(std::string& path)
{
    ReadText(SysGetProcessorDataFileLocation, handle_, path);
}

void SysProcessor::SetDataFileLocation(const std::string& path)
{
    Check(SysSetProcessorDataFileLocation(Connected(handle_), path.c_str()));
}

int32_t SysProcessor::GetProcessorID()
{
    int32_t id = 0;
    Check(SysGetProcessorProcessorID(Connected(handle_), &id));
    return id;
}

bool SysProcessor::GetParent(SysProcessor& parent)
{
    SysHandle fresh = nullptr;
    Check(GetProcessorParent(Connected(handle_), &fresh));
    if (fresh == nullptr) {
        return false;
    }
    Replace(parent.handle_, fresh, SysFreeProcessor);
    return true;
}

SysBoards::~SysBoards()
{
    Free(handle_, SysFreeBoards);
}

int32_t SysBoards::GetCount()
{
    return ReadCount(SysGetBoardCount, handle_);
}

void SysBoards::GetBoard(int32_t index, SysBoard& board)
{
    ReadItem(SysGetBoard, handle_, index, board.handle_);
}

SysProcessors::~SysProcessors()
{
    Free(handle_, SysFreeProcessors);
}

int32_t SysProcessors::GetCount()
{
    return ReadCount(SysGetProcessorCount, handle_);
}

void SysProcessors::GetProcessor(int32_t index, SysProcessor& processor)
{
    ReadItem(SysGetProcessor, handle_, index, processor.handle_);
}

SysSetup::~SysSetup()
{
    Free(handle_, SysFreeSetup);
}

void SysSetup::LoadConfig(const std::string& path)
{
    Replace(handle_, nullptr, SysFreeSetup);
    SysHandle fresh = nullptr;
    Check(SysSetupLoadConfig(path.c_str(), 0, 0, &fresh));
    handle_ = fresh;
}

void SysSetup::GetBoards(SysBoards& boards)
{
    SysHandle fresh = nullptr;
    Check(SysGetBoards(Connected(handle_), &fresh));
    Replace(boards.handle_, fresh, SysFreeBoards);
}

}  // namespace EvxTrace
