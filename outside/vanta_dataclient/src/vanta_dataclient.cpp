// The stand-in for the high-end receiver's data-client library: clients
// that record every slot call and answer fixed results, and the controls of
// vanta_dataclient_testing.h. No exception leaves an export.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/environment.h"
#include "vanta_dataclient_testing.h"

namespace {

using VANTADATA::DataClient;

struct State {
    std::mutex mutex;
    std::string calls;
    std::set<DataClient*> live;
};

// Made once and never destroyed: a host may give clients back at exit.
State& TheState()
{
    static State& state = *new State;
    return state;
}

void Log(const std::string& line)
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.calls += line + "\n";
    if (const std::optional<std::string> path = Platform::GetEnvironmentVariable("VANTA_SIM_LOG")) {
        std::ofstream(*path, std::ios::app) << line << '\n';
    }
}

std::string Numbers(std::initializer_list<uint32_t> numbers)
{
    std::string text;
    for (uint32_t number : numbers) {
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    }
    return text;
}

std::string Records(const VANTADATA::Record* records, int32_t count)
{
    std::string text = std::to_string(count);
    for (int32_t index = 0; records != nullptr && index < count; ++index) {
        char words[48];
        std::snprintf(words, sizeof words, "%s0x%08" PRIx32 " 0x%08" PRIx32 " 0x%08" PRIx32, index == 0 ? ": " : "; ",
                      records[index].words[0], records[index].words[1], records[index].words[2]);
        text += words;
    }
    return text;
}

class VantaClient : public DataClient {
public:
    void slot1(const char* text) override { Log(std::string("slot1(") + (text != nullptr ? text : "") + ")"); }
    void slot2() override { Log("slot2()"); }
    void slot3(VANTADATA::Record* records, int32_t count) override { Log("slot3(" + Records(records, count) + ")"); }
    void slot4(VANTADATA::Record* records, int32_t count) override { Log("slot4(" + Records(records, count) + ")"); }
    void slot5(Callback* callback) override
    {
        Log("slot5()");
        callback_ = callback;
    }
    void slot6(uint32_t a, uint32_t b, uint32_t* result) override
    {
        Log("slot6(" + Numbers({a, b}) + ")");
        *result = a + b;
    }
    void slot7() override
    {
        Log("slot7()");
        if (callback_ == nullptr) {
            return;
        }
        static const unsigned char kBytes[] = {'a', 'b', 'c'};
        callback_->slot1(1, 2, Callback::Block{sizeof kBytes, kBytes});
        callback_->slot2(1, 2, 3, "x", "y");
        callback_->slot3(4, 5, 6);
        callback_->slot4("m", "n");
    }
    void slot8(uint32_t a, uint32_t* result) override
    {
        Log("slot8(" + Numbers({a}) + ")");
        *result = 2 * a;
    }
    void slot9(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t* result) override
    {
        Log("slot9(" + Numbers({a, b, c, d, e}) + ")");
        *result = a + b + c + d + e;
    }
    void slot10(uint32_t a) override { Log("slot10(" + Numbers({a}) + ")"); }
    void slot11(uint32_t a) override { Log("slot11(" + Numbers({a}) + ")"); }
    void slot12(uint32_t a) override { Log("slot12(" + Numbers({a}) + ")"); }
    const char* slot13() override
    {
        Log("slot13()");
        return "vanta";
    }
    uint32_t slot14() override
    {
        Log("slot14()");
        return 0x1FF;
    }
    void slot15() override { Log("slot15()"); }

private:
    Callback* callback_ = nullptr;
};

void RecordClients()
{
    State& state = TheState();
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        count = state.live.size();
    }
    Log("clients " + std::to_string(count));
}

}  // namespace

QX_EXPORT_C DataClient* createDataClient()
{
    try {
        Log("createDataClient()");
        auto client = std::make_unique<VantaClient>();
        {
            State& state = TheState();
            std::lock_guard<std::mutex> lock(state.mutex);
            state.live.insert(client.get());
        }
        RecordClients();
        return client.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

QX_EXPORT_C void destroyDataClient(DataClient* client)
{
    try {
        Log("destroyDataClient()");
        State& state = TheState();
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (state.live.erase(client) == 0) {
                return;
            }
        }
        delete client;
        RecordClients();
    } catch (const std::exception&) {
    }
}

QX_EXPORT_C const char* vanta_sim_Calls()
{
    static std::string& text = *new std::string;
    try {
        State& state = TheState();
        std::lock_guard<std::mutex> lock(state.mutex);
        text = state.calls;
        return text.c_str();
    } catch (const std::exception&) {
        return "";
    }
}

QX_EXPORT_C void vanta_sim_Reset()
{
    State& state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.calls.clear();
}
