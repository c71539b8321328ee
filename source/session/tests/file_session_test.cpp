// The session over a saved trace data file, on files written with the
// section helpers and devices of the test SoC (qx_evxt_testsoc): its devices,
// CPUs and probe from the recorded sections, the traced CPU's recorded
// answers, and the manager's one session per file name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config_sections.h"
#include "device_id_section.h"
#include "device_numbers.h"
#include "device_supported.h"
#include "qx_testing/temporary_folder.h"
#include "session_manager_impl.h"
#include "session_tdf.h"
#include "session_testing/platform_database.h"
#include "session_testing/trace_header_writer.h"
#include "test_soc_controls.h"
#include "trace_header.h"

namespace {

using namespace SessionTesting;
using namespace EvxTrace::ConfigFile;
using EvxTrace::DeviceSupported_t;

// The test SoC's Arm cores; the platform maps the processor id and instance
// to ArmCore_<instance>, whose ATB ids are 26 and 27.
constexpr uint32_t kArmCoreId = 0x41000400;

// What a test records; an unset section is left out of the file.
struct Recording {
    TraceHeaderContent header;
    DeviceIdRecord_t devices;
    bool withDecode = false;
    TraceDecodeInfo_t decode;
    bool withConfig = false;
    DeviceConfigSettings_t config;
};

Recording TwoBoards()
{
    Recording recording;
    recording.header.version = 20;
    recording.header.receiverName = "ETB";
    recording.header.cpuName = "socA/cpu0";
    recording.header.cpuId = kArmCoreId;
    recording.header.cpuFamily = EvxTrace::CPU_FAMILY_ARM;
    recording.header.cpuSubfamily = 1;
    recording.header.programFile = "/images/app.out";
    recording.devices.emulator = "pylh";
    recording.devices.port = "usb0";
    recording.devices.devices = {{"socA", kTestSocIdA}, {"socB", kTestSocIdB}};
    recording.devices.processors = {{"socA/cpu1", "socA", "tap", kArmCoreId, 0x11, 1, ""},
                                    {"socB/cpu0", "socB", "tap", kArmCoreId, 0x10, 0, ""}};
    return recording;
}

class FileSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSocTesting::Script("reset", "")); }
    void TearDown() override
    {
        for (EvxTrace::ISession_t* session : sessions_) {
            manager_.DisconnectSession(session);
        }
    }

    std::string Write(const Recording& recording, const std::string& name = "capture.tdf")
    {
        const std::string path = folder_ / name;
        QxTesting::WriteFile(path, TraceDataFileWithHeader(recording.header));
        std::string error;
        EXPECT_TRUE(ChipIdLookup_t(path, kFormattedCompressed).Save(recording.devices, error)) << error;
        if (recording.withDecode) {
            EXPECT_TRUE(TraceDecode_t(path, kFormattedCompressed).Save(recording.decode, error)) << error;
        }
        if (recording.withConfig) {
            const ConfigType section =
                DeviceSupported_t::ConfigSectionFor(recording.header.cpuFamily, recording.header.cpuSubfamily);
            EXPECT_TRUE(DeviceConfig_t(path, kFormattedCompressed, section).Save(recording.config, error)) << error;
        }
        return path;
    }

    EvxTrace::SessionTdf_t* Open(const std::string& path)
    {
        std::string error;
        EvxTrace::ISession_t* session = manager_.ConnectToSession(path, error);
        EXPECT_NE(session, nullptr) << error;
        if (session != nullptr) {
            sessions_.push_back(session);
        }
        return dynamic_cast<EvxTrace::SessionTdf_t*>(session);
    }

    DeviceSupported_t* Device(EvxTrace::SessionTdf_t* session, const std::string& name)
    {
        std::string error;
        auto* device = session != nullptr ? dynamic_cast<DeviceSupported_t*>(session->GetDevice(name, error))
                                          : nullptr;
        EXPECT_NE(device, nullptr) << error;
        return device;
    }

    QxTesting::TemporaryFolder folder_;
    EvxTrace::SessionManagerImpl_t manager_;
    std::vector<EvxTrace::ISession_t*> sessions_;
};

TEST_F(FileSession, RecordedDevicesComeWithTheirIdsAndTheFilesProbeAndTheTracedCpuJoinsTheFirst)
{
    EvxTrace::SessionTdf_t* session = Open(Write(TwoBoards()));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetNumDevices(), 2);
    const struct {
        const char* name;
        uint32_t id;
    } boards[] = {{"socA", kTestSocIdA}, {"socB", kTestSocIdB}};
    for (const auto& board : boards) {
        DeviceSupported_t* device = Device(session, board.name);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetDeviceId(), board.id);
        EXPECT_FALSE(device->IsLive());
        std::string driver;
        std::string port;
        ASSERT_TRUE(device->GetProbeConnection(driver, port));
        EXPECT_EQ(driver, "pylh");
        EXPECT_EQ(port, "usb0");
        std::string kind;
        EXPECT_TRUE(device->GetDebugInterface(kind));
        EXPECT_EQ(kind, "");
    }
    EXPECT_EQ(session->GetDeviceName("socA/cpu0"), "socA");
    EXPECT_EQ(session->GetDeviceName("socA/cpu1"), "socA");
    EXPECT_EQ(session->GetDeviceName("socB/cpu0"), "socB");

    // The header's CPU and a recorded processor, registered with the
    // platform: the recorded processor with the address the file lacks.
    DeviceSupported_t* device = Device(session, "socA");
    ASSERT_NE(device, nullptr);
    std::string local;
    device->GetLocalName("socA/cpu0", local);
    EXPECT_EQ(local, "ArmCore_0");
    device->GetLocalName("socA/cpu1", local);
    EXPECT_EQ(local, "ArmCore_1");
    DeviceSupported_t::ComponentEntry_t entry;
    ASSERT_TRUE(device->GetRegisteredComponent("socA/cpu1", entry));
    EXPECT_EQ(entry.parent, "tap");
    EXPECT_EQ(entry.instance, 1u);
    EXPECT_EQ(entry.address, 9u);
    EXPECT_EQ(entry.traceId, 0x11u);
    ASSERT_TRUE(device->GetRegisteredComponent("socA/cpu0", entry));
    EXPECT_EQ(entry.processorId, kArmCoreId) << "a CPU number without a row passes unchanged";
    EXPECT_EQ(device->GetProgramFile("socA/cpu0"), "/images/app.out");
    EXPECT_EQ(device->GetProgramFile("socA/cpu1"), "");
    device->SetProgramFile("socA/cpu0", "/images/other.out");
    EXPECT_EQ(device->GetProgramFile("socA/cpu0"), "/images/other.out");

    uint32_t id = 0;
    std::string error;
    EXPECT_FALSE(session->GetDeviceId("socC", id, error));
    EXPECT_EQ(error, "Device socC not found");

    // A processor entry naming the header's CPU with another device wins.
    Recording moved = TwoBoards();
    moved.header.cpuName = "socB/cpu0";
    EvxTrace::SessionTdf_t* movedSession = Open(Write(moved, "moved.tdf"));
    ASSERT_NE(movedSession, nullptr);
    EXPECT_EQ(movedSession->GetDeviceName("socB/cpu0"), "socB");
}

TEST_F(FileSession, PerCpuObjectsNeedATarget)
{
    EvxTrace::SessionTdf_t* session = Open(Write(TwoBoards()));
    ASSERT_NE(session, nullptr);
    const std::string cpu = "socA/cpu0";
    std::string error = "before";
    EXPECT_EQ(session->GetEvxOperationServer(cpu, error), nullptr);
    EXPECT_EQ(session->GetCaptureOperationServer(cpu, error), nullptr);
    EXPECT_EQ(session->GetSyncMode(cpu, error), nullptr);
    EXPECT_EQ(session->GetStepPastBp(cpu, error), nullptr);
    EXPECT_EQ(error, "before");

    DeviceSupported_t* device = Device(session, "socA");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetEvxOperationServer(cpu, error), nullptr);
    EXPECT_EQ(error, "EVX not supported for socA/cpu0: Not Supported");
    EXPECT_EQ(device->GetCaptureOperationServer(cpu, error), nullptr);
    EXPECT_EQ(error, "Trace not supported for CPU socA/cpu0: Not Supported");
    EXPECT_EQ(device->GetSyncMode(cpu, error), nullptr);
    EXPECT_EQ(device->GetSyncModeDevice(cpu, error), nullptr);
    EXPECT_EQ(error, "Device has been disconnected");
    EXPECT_EQ(device->GetStepPastBp(cpu, error), nullptr);
    const std::vector<std::string> calls = TestSocTesting::Calls();
    EXPECT_TRUE(calls.empty()) << "the platform was asked for " << calls.front();
}

TEST_F(FileSession, TheTracedCpuAnswersFromTheFileBeforeThePlatform)
{
    Recording decodeFirst = TwoBoards();
    decodeFirst.withDecode = true;
    decodeFirst.decode = {"DspStreamDecoder", 4, 2, 41};
    decodeFirst.withConfig = true;
    decodeFirst.config = {{"STM_ATB_Id", "42"}, {"ATBID", "43"}, {"Trace Mode", "1"}};
    Recording stmFirst = TwoBoards();
    stmFirst.withConfig = true;
    stmFirst.config = {{"STM_ATB_Id", "42"}, {"ATBID", "43"}};
    Recording atbIdOnly = TwoBoards();
    atbIdOnly.withConfig = true;
    atbIdOnly.config = {{"STM_ATB_Id", "not a number"}, {"ATBID", "43"}};
    const Recording nothingRecorded = TwoBoards();

    const struct {
        const char* name;
        const Recording& recording;
        const char* cpu;
        uint32_t atbId;
    } atbCases[] = {
        {"decode.tdf", decodeFirst, "socA/cpu0", 41},
        {"stm.tdf", stmFirst, "socA/cpu0", 42},
        {"atbid.tdf", atbIdOnly, "socA/cpu0", 43},
        {"none.tdf", nothingRecorded, "socA/cpu0", 26},
        {"other.tdf", decodeFirst, "socA/cpu1", 27},
    };
    for (const auto& row : atbCases) {
        DeviceSupported_t* device = Device(Open(Write(row.recording, row.name)), "socA");
        ASSERT_NE(device, nullptr) << row.name;
        uint32_t atbId = 0;
        std::string error;
        EXPECT_TRUE(device->GetAtId(row.cpu, atbId, error)) << row.name << ": " << error;
        EXPECT_EQ(atbId, row.atbId) << row.name;
        std::string value;
        EXPECT_TRUE(device->GetCharacteristicValue(row.cpu, "DEV_CHAR_ATB_ID", value, error));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", row.atbId);
        EXPECT_EQ(value, hex) << row.name;
    }

    // The recorded setting of the recorded receiver overrides the platform,
    // even when the platform has no such attribute.
    DeviceSupported_t* device = Device(Open(Write(decodeFirst, "attributes.tdf")), "socA");
    ASSERT_NE(device, nullptr);
    const struct {
        const char* cpu;
        const char* receiver;
        bool platformKnows;
        bool found;
        const char* value;
    } attributeCases[] = {
        {"socA/cpu0", "ETB", true, true, "1"},
        {"socA/cpu0", "ETB", false, true, "1"},
        {"socA/cpu0", "Vanta Trace", true, true, "7"},
        {"socA/cpu0", "Vanta Trace", false, false, ""},
        {"socA/cpu1", "ETB", true, true, "7"},
        {"socA/cpu1", "ETB", false, false, ""},
    };
    for (const auto& row : attributeCases) {
        ASSERT_TRUE(TestSocTesting::Script("reset", ""));
        ASSERT_TRUE(TestSocTesting::Script("attribute", "7"));
        if (!row.platformKnows) {
            ASSERT_TRUE(TestSocTesting::Script("unknownAttribute", "Trace Mode"));
        }
        std::string value;
        int32_t type = 0;
        std::string error;
        const bool found = device->GetTraceAttribute(row.cpu, row.receiver, "Trace Mode", value, type, error);
        EXPECT_EQ(found, row.found) << row.cpu << " " << row.receiver << " " << row.platformKnows;
        if (row.found) {
            EXPECT_EQ(value, row.value) << row.cpu << " " << row.receiver << " " << row.platformKnows;
        }
    }
}

TEST(FileSessionSection, IsChosenByTheRecordedCpusFamily)
{
    const struct {
        uint32_t family;
        uint32_t subfamily;
        ConfigType section;
    } cases[] = {
        {EvxTrace::CPU_FAMILY_DSP, 1, kDspConfig},
        {EvxTrace::CPU_FAMILY_DSP, EvxTrace::CPU_SUBFAMILY_SYSTRACE, kDspConfig},
        {EvxTrace::CPU_FAMILY_ARM, EvxTrace::CPU_SUBFAMILY_SYSTRACE, kSystemTraceConfig},
        {EvxTrace::CPU_FAMILY_ARM, 1, kArmConfig},
        {EvxTrace::CPU_SUBFAMILY_SYSTRACE, EvxTrace::CPU_SUBFAMILY_SYSTRACE, kArmConfig},
        {0, 0, kArmConfig},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(DeviceSupported_t::ConfigSectionFor(row.family, row.subfamily), row.section)
            << row.family << "/" << row.subfamily;
    }
}

TEST(CpuNumbers, EachCoreKindsReportedNumberGivesItsProcessorId)
{
    namespace C = EvxTrace::Corvane3;
    const struct {
        uint32_t reported;
        uint32_t processorId;
    } cases[] = {
        {C::kQ5xCpuId, C::kQ5xProcessorId},       {C::kQ9xCpuIdBase, C::kQ9xProcessorId},
        {401, C::kArmv8aProcessorId},             {402, C::kArmv7rProcessorId},
        {403, C::kArmv7mProcessorId},             {414, C::kArmv7mProcessorId},
        {C::kSystemTraceCpuId, C::kSystemTraceProcessorId},
        {604, C::kTallySet2ProcessorId},          {605, C::kHtsProcessorId},
        {C::kTbrProcessorId, C::kTbrProcessorId}, {0x12345678, 0x12345678},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(EvxTrace::CpuNumberToProcessorId(row.reported), row.processorId) << row.reported;
    }
}

TEST_F(FileSession, TheManagerSharesOneSessionPerNameAndKeepsNothingOfAFailedOpen)
{
    const std::string path = Write(TwoBoards());
    std::string error;
    EvxTrace::ISession_t* first = manager_.ConnectToSession(path, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(manager_.ConnectToSession(path, error), first);
    EXPECT_EQ(manager_.GetTdfSessions(), std::vector<std::string>{path});
    manager_.DisconnectSession(first);
    EXPECT_EQ(manager_.GetTdfSessions(), std::vector<std::string>{path});
    manager_.DisconnectSession(first);
    EXPECT_TRUE(manager_.GetTdfSessions().empty());

    const std::string wrongExtension = folder_ / "capture.bin";
    QxTesting::WriteFile(wrongExtension, QxTesting::ReadFile(path));
    const std::string headerOnly = folder_ / "header.tdf";
    QxTesting::WriteFile(headerOnly, TraceDataFileWithHeader(TwoBoards().header));
    const std::string notTraceData = folder_ / "text.tdf";
    QxTesting::WriteFile(notTraceData, "hello, world");
    Recording noDevices = TwoBoards();
    noDevices.devices.devices.clear();
    const std::string withoutDevices = Write(noDevices, "nodevices.tdf");
    const struct {
        std::string file;
        const char* error;
    } failures[] = {
        {folder_ / "missing.tdf", "Failure opening binary trace file: "},
        {wrongExtension, "File extension is wrong"},
        {headerOnly, "Section size cannot be located in the file."},
        {withoutDevices, "as it was"},
    };
    for (const auto& row : failures) {
        error = "as it was";
        EXPECT_EQ(manager_.ConnectToSession(row.file, error), nullptr) << row.file;
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << row.file << ": " << error;
        EXPECT_TRUE(manager_.GetTdfSessions().empty()) << row.file;
    }
    // A retry once the file is whole builds a new session.
    Write(TwoBoards(), "header.tdf");
    EvxTrace::SessionTdf_t* retried = Open(headerOnly);
    EXPECT_NE(retried, nullptr);
    EXPECT_EQ(manager_.GetTdfSessions(), std::vector<std::string>{headerOnly});
}

}  // namespace
