// A data channel's callback for the stand-in's tests: keeps each data block,
// the messages and statuses in order, and whether a message came from a
// thread other than the one that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "rivo_data_client.h"

namespace RivoDataClientTests {

class RecordingCallback : public QX_KEL::RIVO::DataClient::Callback {
public:
    void onData(const unsigned char* bytes, uint32_t length) override
    {
        blocks.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    void onMessage(int32_t code, const char* first, const char* second) override
    {
        events.push_back("message " + std::to_string(code) + " " + first + " " + second);
        fromOtherThread = std::this_thread::get_id() != caller;
        made = true;
    }
    void onStatus(int32_t value) override { events.push_back("status " + std::to_string(value)); }

    // The blocks' bytes one after another.
    std::string Data() const
    {
        std::string data;
        for (const std::string& block : blocks) {
            data += block;
        }
        return data;
    }

    std::vector<std::string> blocks;
    std::vector<std::string> events;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> made{false};
    std::atomic<bool> fromOtherThread{false};
};

}  // namespace RivoDataClientTests
