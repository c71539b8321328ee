// The exported C interface: every call runs under one lock, is counted for
// the tests, checks its handles in the handle table and turns any failure
// into a new exception handle.
#include "cfgtree_loader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "board_data_file.h"
#include "configuration_reader.h"
#include "handle_table.h"

namespace {

using Kind = SysObject::Kind;

// Never destroyed, so that a call made at exit still finds its handles.
std::mutex apiLock;
CfgTree::HandleTable& handles = *new CfgTree::HandleTable;
std::map<std::string, int32_t>& callCounts = *new std::map<std::string, int32_t>;

template <typename Body>
auto Locked(const char* function, Body body)
{
    std::lock_guard<std::mutex> guard(apiLock);
    ++callCounts[function];
    return body();
}

// A call with an exception result. Throwing out of here would cross the
// library boundary, hence noexcept.
template <typename Body>
SysExceptionHandle Call(const char* function, Body body) noexcept
{
    return Locked(function, [&]() -> SysExceptionHandle {
        try {
            body(function);
            return nullptr;
        } catch (const std::exception& e) {
            return handles.AddException(e.what());
        } catch (...) {
            return handles.AddException(std::string("unknown failure in ") + function);
        }
    });
}

template <typename T>
T* Require(T* pointer, const char* argument)
{
    if (pointer == nullptr) {
        throw std::invalid_argument(std::string("null argument \"") + argument + "\"");
    }
    return pointer;
}

void CheckIndex(int32_t index, std::size_t count, const char* what)
{
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " is out of range (count " +
                                std::to_string(count) + ")");
    }
}

void CopyText(const std::string& text, char* buffer, int32_t capacity, int32_t* length)
{
    Require(length, "length");
    if (capacity < 0 || (capacity > 0 && buffer == nullptr)) {
        throw std::invalid_argument("invalid text buffer");
    }
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::length_error("text too long");
    }
    *length = static_cast<int32_t>(text.size());
    if (capacity > 0) {
        const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
}

const std::map<std::string, uint32_t>& PropertiesOf(const SysObject& object)
{
    return object.kind == Kind::Board ? object.Board().properties : object.Processor().properties;
}

SysObject& FindBoard(SysHandle board, const char* call)
{
    SysObject& object = handles.Find(board, {Kind::Board}, "board");
    object.configuration->CheckFault(call, &object.Board());
    return object;
}

SysObject& FindProcessor(SysHandle processor, const char* call)
{
    SysObject& object = handles.Find(processor, {Kind::Processor}, "processor");
    object.configuration->CheckFault(call, &object.Board());
    return object;
}

}  // namespace

SysExceptionHandle SysSetupLoadConfig(const char* path, int32_t reserved1, int32_t reserved2, SysHandle* setup)
{
    return Call(__func__, [&](const char* call) {
        *Require(setup, "setup") = nullptr;
        Require(path, "path");
        if (reserved1 != 0 || reserved2 != 0) {
            throw std::invalid_argument("the reserved arguments must be 0");
        }
        const auto configuration = CfgTree::ReadConfiguration(path);
        configuration->CheckFault(call, nullptr);
        *setup = handles.Add({Kind::Setup, configuration});
    });
}

void SysFreeSetup(SysHandle setup)
{
    Locked(__func__, [&] { handles.Release(setup, {Kind::Setup}); });
}

SysExceptionHandle SysGetBoards(SysHandle setup, SysHandle* boards)
{
    return Call(__func__, [&](const char* call) {
        *Require(boards, "boards") = nullptr;
        const SysObject& object = handles.Find(setup, {Kind::Setup}, "setup");
        object.configuration->CheckFault(call, nullptr);
        *boards = handles.Add({Kind::Boards, object.configuration});
    });
}

void SysFreeBoards(SysHandle boards)
{
    Locked(__func__, [&] { handles.Release(boards, {Kind::Boards}); });
}

SysExceptionHandle SysGetBoardCount(SysHandle boards, int32_t* count)
{
    return Call(__func__, [&](const char* call) {
        Require(count, "count");
        const SysObject& object = handles.Find(boards, {Kind::Boards}, "boards list");
        object.configuration->CheckFault(call, nullptr);
        *count = static_cast<int32_t>(object.configuration->boards.size());
    });
}

SysExceptionHandle SysGetBoard(SysHandle boards, int32_t index, SysHandle* board)
{
    return Call(__func__, [&](const char* call) {
        *Require(board, "board") = nullptr;
        const SysObject& object = handles.Find(boards, {Kind::Boards}, "boards list");
        CheckIndex(index, object.configuration->boards.size(), "board");
        object.configuration->CheckFault(call, &object.configuration->boards[index]);
        *board = handles.Add({Kind::Board, object.configuration, static_cast<std::size_t>(index)});
    });
}

SysExceptionHandle SysGetBoardName(SysHandle board, char* buffer, int32_t capacity, int32_t* length)
{
    return Call(__func__, [&](const char* call) { CopyText(FindBoard(board, call).Board().name, buffer, capacity, length); });
}

SysExceptionHandle SysGetBoardDataFileLocation(SysHandle board, char* buffer, int32_t capacity, int32_t* length)
{
    return Call(__func__, [&](const char* call) { CopyText(FindBoard(board, call).Board().dataFile, buffer, capacity, length); });
}

SysExceptionHandle SysSetBoardDataFileLocation(SysHandle board, const char* path)
{
    return Call(__func__, [&](const char* call) {
        Require(path, "path");
        FindBoard(board, call).Board().dataFile = path;
    });
}

SysExceptionHandle SysBoardGenerateBoardDatFile(SysHandle board, const char* path, int32_t format)
{
    return Call(__func__, [&](const char* call) {
        const CfgTree::Board& written = FindBoard(board, call).Board();
        if (Require(path, "path")[0] == '\0') {
            throw std::invalid_argument("no path for the board data file");
        }
        if (format != 2) {
            throw std::invalid_argument("unknown board data file format " + std::to_string(format));
        }
        CfgTree::WriteBoardDataFile(written, path);
    });
}

SysExceptionHandle SysGetProcessors(SysHandle board, SysHandle* processors)
{
    return Call(__func__, [&](const char* call) {
        *Require(processors, "processors") = nullptr;
        const SysObject& object = FindBoard(board, call);
        *processors = handles.Add({Kind::Processors, object.configuration, object.board});
    });
}

void SysFreeProcessors(SysHandle processors)
{
    Locked(__func__, [&] { handles.Release(processors, {Kind::Processors}); });
}

SysExceptionHandle SysGetProcessorCount(SysHandle processors, int32_t* count)
{
    return Call(__func__, [&](const char* call) {
        Require(count, "count");
        const SysObject& object = handles.Find(processors, {Kind::Processors}, "processors list");
        object.configuration->CheckFault(call, &object.Board());
        *count = static_cast<int32_t>(object.Board().processors.size());
    });
}

SysExceptionHandle SysGetProcessor(SysHandle processors, int32_t index, SysHandle* processor)
{
    return Call(__func__, [&](const char* call) {
        *Require(processor, "processor") = nullptr;
        const SysObject& object = handles.Find(processors, {Kind::Processors}, "processors list");
        CheckIndex(index, object.Board().processors.size(), "processor");
        object.configuration->CheckFault(call, &object.Board());
        *processor =
            handles.Add({Kind::Processor, object.configuration, object.board, static_cast<std::size_t>(index)});
    });
}

SysExceptionHandle SysGetProcessorName(SysHandle processor, char* buffer, int32_t capacity, int32_t* length)
{
    return Call(__func__, [&](const char* call) {
        CopyText(FindProcessor(processor, call).Processor().name, buffer, capacity, length);
    });
}

SysExceptionHandle SysGetProcessorDataFileLocation(SysHandle processor, char* buffer, int32_t capacity,
                                                   int32_t* length)
{
    return Call(__func__, [&](const char* call) {
        CopyText(FindProcessor(processor, call).Processor().dataFile, buffer, capacity, length);
    });
}

SysExceptionHandle SysSetProcessorDataFileLocation(SysHandle processor, const char* path)
{
    return Call(__func__, [&](const char* call) {
        Require(path, "path");
        FindProcessor(processor, call).Processor().dataFile = path;
    });
}

SysExceptionHandle SysGetProcessorProcessorID(SysHandle processor, int32_t* id)
{
    return Call(__func__, [&](const char* call) {
        Require(id, "id");
        *id = static_cast<int32_t>(FindProcessor(processor, call).Processor().id);
    });
}

SysExceptionHandle GetProcessorParent(SysHandle processor, SysHandle* parent)
{
    return Call(__func__, [&](const char* call) {
        *Require(parent, "parent") = nullptr;
        const SysObject& object = FindProcessor(processor, call);
        if (object.Processor().parent) {
            *parent = handles.Add({Kind::Processor, object.configuration, object.board, *object.Processor().parent});
        }
    });
}

SysHandle SysCloneProcessor(SysHandle processor)
{
    return Locked(__func__, [&]() -> SysHandle {
        try {
            const SysObject& object = handles.Find(processor, {Kind::Processor}, "processor");
            object.configuration->CheckFault("SysCloneProcessor", &object.Board());
            return handles.Add(object);
        } catch (const std::exception&) {
            return nullptr;
        }
    });
}

void SysFreeProcessor(SysHandle processor)
{
    Locked(__func__, [&] { handles.Release(processor, {Kind::Processor}); });
}

SysExceptionHandle SysPropertiesGetPropertyInteger(SysHandle properties, const char* name, int32_t* value,
                                                   int32_t flags)
{
    return Call(__func__, [&](const char* call) {
        Require(name, "name");
        Require(value, "value");
        if (flags != 0) {
            throw std::invalid_argument("the flags must be 0");
        }
        const SysObject& object = handles.Find(properties, {Kind::Board, Kind::Processor}, "properties");
        object.configuration->CheckFault(call, &object.Board());
        const auto& values = PropertiesOf(object);
        const auto found = values.find(name);
        if (found == values.end()) {
            const bool board = object.kind == Kind::Board;
            throw std::runtime_error(std::string("no integer property \"") + name + "\" on " +
                                     (board ? "board" : "processor") + " \"" +
                                     (board ? object.Board().name : object.Processor().name) + "\"");
        }
        *value = static_cast<int32_t>(found->second);
    });
}

void SysFreeProperties(SysHandle properties)
{
    Locked(__func__, [&] { handles.Release(properties, {Kind::Board, Kind::Processor}); });
}

const char* SysSetupExceptionGetMessage(SysExceptionHandle exception)
{
    return Locked(__func__, [&] { return handles.ExceptionMessage(exception); });
}

void SysFreeSetupException(SysExceptionHandle exception)
{
    Locked(__func__, [&] { handles.ReleaseException(exception); });
}

int32_t CfgTreeTestLiveHandles(void)
{
    std::lock_guard<std::mutex> guard(apiLock);
    return handles.LiveCount();
}

int32_t CfgTreeTestCallCount(const char* function)
{
    std::lock_guard<std::mutex> guard(apiLock);
    const auto found = callCounts.find(function != nullptr ? function : "");
    return found == callCounts.end() ? 0 : found->second;
}
