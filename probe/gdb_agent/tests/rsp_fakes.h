// A scripted byte stream and a recording target for the remote-protocol
// server: the stream hands out the peer's bytes chunk by chunk and keeps
// what the server wrote; the adapter logs its calls and answers from fields
// a test sets.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "gdb_adapter.h"
#include "gdb_io.h"

namespace AgentTesting {

// The body framed as a packet with its checksum.
inline std::string Packet(const std::string& body)
{
    unsigned sum = 0;
    for (const unsigned char byte : body) {
        sum += byte;
    }
    static const char* digits = "0123456789abcdef";
    return "$" + body + "#" + digits[(sum >> 4) & 0xF] + digits[sum & 0xF];
}

class ScriptedIo final : public PYL_GDB_AGENT::IGdbIo {
public:
    // Each chunk arrives with one read; once they are gone the peer has
    // closed (or, with endResult, reports that code).
    explicit ScriptedIo(std::vector<std::string> chunks = {}) : chunks_(chunks.begin(), chunks.end()) {}
    void Add(std::string chunk) { chunks_.push_back(std::move(chunk)); }

    uint32_t Open() override { return 0; }
    uint32_t Close() override { return 0; }
    uint32_t Accept(int32_t) override { return 0; }
    std::string GetPeerName() override { return "127.0.0.1:1"; }
    void Disconnect() override {}
    uint32_t Read(void* buffer, uint32_t size, uint32_t* count) override
    {
        *count = 0;
        if (chunks_.empty()) {
            return endResult;
        }
        std::string& chunk = chunks_.front();
        const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(chunk.size()));
        std::memcpy(buffer, chunk.data(), n);
        chunk.erase(0, n);
        if (chunk.empty()) {
            chunks_.pop_front();
        }
        *count = n;
        return 0;
    }
    uint32_t WaitReadable(int32_t) override
    {
        ++waits;
        if (onWait) {
            onWait();
        }
        return chunks_.empty() ? endResult : 0;
    }
    uint32_t Write(const void* buffer, uint32_t length, uint32_t* count) override
    {
        written.append(static_cast<const char*>(buffer), length);
        *count = length;
        return 0;
    }
    uint32_t IsConnected() override { return 0; }
    uint32_t Connect(const char*) override { return 0; }

    std::string written;
    uint32_t endResult = PYL_GDB_AGENT::kGdbIoPeerClosed;
    int waits = 0;
    std::function<void()> onWait;

private:
    std::deque<std::string> chunks_;
};

class RecordingAdapter final : public PYL_GDB_AGENT::GdbAdapter {
public:
    uint32_t Open() override { return 0; }
    uint32_t Close() override { return 0; }
    uint32_t Connect() override
    {
        Log("Connect");
        if (connectThrows) {
            throw std::runtime_error("Unable to create the flash device");
        }
        return connectStatus;
    }
    uint32_t Disconnect() override { return Log("Disconnect"), 0; }
    uint32_t ReadMemory(uint64_t address, uint8_t* destination, uint32_t length, uint32_t) override
    {
        Log("ReadMemory " + Hex(address) + " " + std::to_string(length));
        for (uint32_t i = 0; i < length; ++i) {
            destination[i] = static_cast<uint8_t>(address + i);
        }
        return memoryStatus;
    }
    uint32_t WriteMemory(uint64_t address, const uint8_t* source, uint32_t length, uint32_t) override
    {
        std::string bytes;
        for (uint32_t i = 0; i < length; ++i) {
            bytes += Hex(source[i], 2);
        }
        Log("WriteMemory " + Hex(address) + " " + bytes);
        return memoryStatus;
    }
    uint32_t Continue() override { return Log("Continue"), state = runningState, 0; }
    uint32_t Step() override { return Log("Step"), 0; }
    uint32_t Halt() override { return Log("Halt"), state = PYL_GDB_AGENT::kStateHalted, runStatus; }
    uint32_t Reset() override { return Log("Reset"), runStatus; }
    uint32_t GetState(uint32_t* current, uint32_t* signal) override
    {
        *current = state;
        if (state == PYL_GDB_AGENT::kStateHalted) {
            *signal = PYL_GDB_AGENT::kTrapSignal;
        }
        return 0;
    }
    uint32_t InsertBreakpoint(uint64_t address, uint32_t type, uint32_t kind) override
    {
        Log("Insert " + Hex(address) + " " + std::to_string(type) + " " + std::to_string(kind));
        return breakpointStatus;
    }
    uint32_t RemoveBreakpoint(uint64_t address, uint32_t type, uint32_t kind) override
    {
        Log("Remove " + Hex(address) + " " + std::to_string(type) + " " + std::to_string(kind));
        return breakpointStatus;
    }
    uint32_t GetPcRegister() override { return 15; }
    uint32_t GetRegisterBlockSize() override { return blockSize; }
    uint32_t GetRegisterSize(uint32_t number) override
    {
        if (number >= 26) {
            return PYL_GDB_AGENT::kNoSuchRegister;
        }
        return number >= 16 && number < 24 ? 12 : 4;
    }
    uint32_t ReadRegisters(uint8_t* values, uint8_t* valid) override
    {
        for (uint32_t i = 0; i < blockSize; ++i) {
            values[i] = static_cast<uint8_t>(i);
            valid[i] = i / 4 == unreadableRegister ? 0 : 1;
        }
        return 0;
    }
    uint32_t WriteRegisters(const uint8_t* values) override
    {
        Log("WriteRegisters " + Hex(values[0], 2) + ".." + Hex(values[blockSize - 1], 2));
        return 0;
    }
    uint32_t ReadRegister(uint32_t number, uint8_t* destination) override
    {
        const uint32_t size = GetRegisterSize(number);
        if (size == PYL_GDB_AGENT::kNoSuchRegister) {
            return 2;
        }
        std::memset(destination, 0, size);
        if (number == 15) {
            std::memcpy(destination, pc, 4);
        } else if (number == 25) {
            destination[0] = 0xd3;
        }
        return number == unreadableRegister ? 64 : 0;
    }
    uint32_t WriteRegister(uint32_t number, const uint8_t* source) override
    {
        std::string bytes;
        for (uint32_t i = 0; i < 4; ++i) {
            bytes += Hex(source[i], 2);
        }
        Log("WriteRegister " + std::to_string(number) + " " + bytes);
        return 0;
    }
    const char* GetName() override { return "Armv7m3_0"; }
    uint32_t Extension() override { return 0; }
    void EndFlashWrite() override { Log("EndFlashWrite"); }
    void Restart() override { Log("Restart"); }

    // The calls in order; the log outlives the adapter, which a server core
    // owns and deletes.
    struct CallLog {
        std::mutex lock;
        std::vector<std::string> calls;
    };
    std::vector<std::string> All() const { return All(*log); }
    static std::vector<std::string> All(CallLog& log)
    {
        std::lock_guard<std::mutex> hold(log.lock);
        return log.calls;
    }
    // The log without the flash closes, which nearly every packet makes.
    std::vector<std::string> Calls() const { return Calls(*log); }
    static std::vector<std::string> Calls(CallLog& log)
    {
        std::vector<std::string> calls;
        for (const auto& call : All(log)) {
            if (call != "EndFlashWrite") {
                calls.push_back(call);
            }
        }
        return calls;
    }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    bool connectThrows = false;
    uint32_t blockSize = 64;
    uint32_t unreadableRegister = 99;
    uint32_t memoryStatus = 0;
    uint32_t runStatus = 0;
    uint32_t breakpointStatus = 0;
    uint32_t connectStatus = 0;
    uint32_t state = PYL_GDB_AGENT::kStateHalted;
    uint32_t runningState = PYL_GDB_AGENT::kStateRunning;
    uint8_t pc[4] = {0xc8, 0x04, 0x00, 0x00};

private:
    void Log(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(log->lock);
        log->calls.push_back(call);
    }
    static std::string Hex(uint64_t value, int width = 0)
    {
        static const char* digits = "0123456789abcdef";
        std::string text;
        do {
            text.insert(text.begin(), digits[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        while (static_cast<int>(text.size()) < width) {
            text.insert(text.begin(), '0');
        }
        return text;
    }
};

}  // namespace AgentTesting
