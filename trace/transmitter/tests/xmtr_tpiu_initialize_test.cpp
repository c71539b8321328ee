// Initialize of the TPIU transmitters: where the TPIU and the pin multiplexer
// are, from the device database, and what is done to the TPIU then.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tpiu_fixture.h"
#include "uDll.h"

namespace {

using namespace TpiuTesting;

// Gives lower-case digits without leading zeros, because the access lines are compared as text:
// 0xE0040000 + 0xFB0 must come out as "0xe0040fb0". The longest result, ten characters and the
// terminator, fits the buffer.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// What Initialize does to a TPIU at the base whose formatter stands stopped.
std::vector<std::string> InitializeAccesses(uint32_t base, uint32_t externalControl)
{
    // The unlock comes first, before the other register writes.
    std::vector<std::string> accesses = {"W LOCK_CNTL_REG " + Hex(base + 0xFB0) + " 0xc5acce55"};
    // Zero stands for no external control word, and then no write is expected. For TPIU_MOVED,
    // with 5, the extra line is a write of 0x5 to 0xe0043404.
    if (externalControl != 0) {
        accesses.push_back("W Unknown register " + Hex(base + 0x404) + " " + Hex(externalControl));
    }
    // The closing status of 0x2 reads as stopped, so the list ends there. A status of 0x0 would
    // bring the stop sequence through FORMATER_CONTROL after it.
    for (const std::string& access : {"R SUPPORTED_PORT_SIZE " + Hex(base) + " 0xffffffff",
                                      "R SUPPORTED_PARTERN " + Hex(base + 0x200) + " 0x3000f",
                                      "R SUPPORTED_TRIG_MODE " + Hex(base + 0x100) + " 0x11f",
                                      "W PARTERN_CONTROL " + Hex(base + 0x204) + " 0x0",
                                      "R FORMATER_STATUS " + Hex(base + 0x300) + " 0x2"}) {
        accesses.push_back(access);
    }
    return accesses;
}

class TpiuInitialize : public TpiuTest {};

TEST_F(TpiuInitialize, TakesTheTpiuAndThePinMultiplexerFromTheDeviceDatabase)
{
    // The last two setups make the database lookup itself fail, at loading the library or at
    // creating its object.
    enum Setup { kDatabase, kLibraryUnloadable, kNoObject };
    const struct {
        const char* device;
        Setup setup;
        uint32_t base;
        uint16_t page;
        uint32_t pinMux;
        uint32_t externalControl;
    } rows[] = {
        {"NOT_IN_DATABASE", kDatabase, kDefaultTpiuBase, 1, 0xFFFFFFFF, 0},
        {"TPIU_MOVED", kDatabase, 0xE0043000, 2, 0xFFFFFFFF, 5},
        {"DRM_DAP", kDatabase, kDefaultTpiuBase, 1, 0x4A002000, 0},
        {"DRM_PLAIN", kDatabase, kDefaultTpiuBase, 1, 0x4A003000, 0},
        {"TPIU_OVERRIDDEN", kDatabase, 0xE0042000, 1, 0xFFFFFFFF, 0},
        {"TPIU_ABSENT", kDatabase, 0xE0041000, 1, 0xFFFFFFFF, 0},
        {"TPIU_MOVED", kLibraryUnloadable, kDefaultTpiuBase, 1, 0xFFFFFFFF, 0},
        {"TPIU_MOVED", kNoObject, kDefaultTpiuBase, 1, 0xFFFFFFFF, 0},
    };
    // The test loads the library for itself to reach the hook that makes it refuse to create
    // objects.
    QX_KEL::uDll chipIds;
    ASSERT_TRUE(chipIds.FindAndLoad("ChipIdLookup"));
    const auto refuseCreate = chipIds.GetFunction<void (*)(bool)>("ChipIdLookupTest_RefuseCreate");
    ASSERT_NE(refuseCreate, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.device) + " setup " + std::to_string(row.setup));
        AttachModel(row.base, row.page);
        NameTarget(row.device);
        // Both failing setups name TPIU_MOVED, whose entry would give base 0xE0043000, page 2 and
        // control word 5. Seeing the defaults instead proves that the entry was not used, and
        // Initialize still answers XMTR_OK.
        if (row.setup == kLibraryUnloadable) {
            environment_.Set("QX_TEST_UNLOADABLE_LIBRARIES", "ChipIdLookup");
        }
        refuseCreate(row.setup == kNoObject);
        Full transmitter;
        Mark();
        EXPECT_EQ(transmitter.Initialize(adapter_), XMTR_OK);
        // Both switches are undone in every row, since a later row may need a working lookup.
        refuseCreate(false);
        environment_.Unset("QX_TEST_UNLOADABLE_LIBRARIES");

        EXPECT_EQ(transmitter.tpiuBase_, row.base);
        EXPECT_EQ(transmitter.page_, row.page);
        // 0xFFFFFFFF means that the device has no pin multiplexer. Finding one adds no access: the
        // expected list is the same for the DRM rows.
        EXPECT_EQ(transmitter.pinMuxBase_, row.pinMux);
        EXPECT_EQ(transmitter.externalControl_, row.externalControl);
        EXPECT_EQ(transmitter.supportedPortSizes_, 0xFFFFFFFFu);
        EXPECT_EQ(transmitter.supportedPatterns_, 0x3000Fu);
        EXPECT_EQ(transmitter.supportedTriggerModes_, 0x11Fu);
        EXPECT_EQ(Accesses(), InitializeAccesses(row.base, row.externalControl));
        EXPECT_EQ(model_->LockStatus(), 0x1u);  // unlocked
    }
}

TEST_F(TpiuInitialize, TheSerialWireTransmitterDefaultsToPageZero)
{
    // The serial wire transmitter looks on page 0 where the full one defaults to page 1, so the
    // model has to be attached there.
    AttachModel(kDefaultTpiuBase, 0);
    Swo transmitter;
    EXPECT_EQ(transmitter.Initialize(adapter_), XMTR_OK);
    EXPECT_EQ(transmitter.page_, 0);
    EXPECT_EQ(Accesses(), InitializeAccesses(kDefaultTpiuBase, 0));
}

TEST_F(TpiuInitialize, ASecondInitializeDoesItAllAgain)
{
    AttachModel(0xE0043000, 2);
    NameTarget("TPIU_MOVED");
    Full transmitter;
    ASSERT_EQ(transmitter.Initialize(adapter_), XMTR_OK);
    const std::vector<std::string> first = Records();
    // Locking the model again makes the second unlock necessary. An Initialize that remembered its
    // earlier work and skipped the key would leave the status at 0x3.
    model_->SetLock(IpTesting::CoreSightCellModel::Lock::LockedUntilKey);
    Mark();
    ASSERT_EQ(transmitter.Initialize(adapter_), XMTR_OK);
    EXPECT_EQ(Records(), first);
    EXPECT_EQ(model_->LockStatus(), 0x1u);
}

TEST_F(TpiuInitialize, WithoutADescriptionOrAnAdapterNothingIsDone)
{
    AttachModel();
    // Without the description Initialize gives up before its first access, with a result code and
    // no record.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kTarget, kEmuTgtLinkFeatureDescription, false));
    {
        Full transmitter;
        EXPECT_EQ(transmitter.Initialize(adapter_), XMTR_FAILED_SILENT);
        EXPECT_TRUE(Records().empty());
        EXPECT_EQ(model_->LockStatus(), 0x3u);  // still locked
    }

    Full transmitter;
    // A missing adapter is reported by an exception, unlike the missing description above, which
    // only yields a result code.
    const Outcome outcome = Attempt([&] { return transmitter.Initialize(nullptr); });
    EXPECT_EQ(outcome.thrown, "No target adapter has been passed down");
    EXPECT_EQ(outcome.title, "XmtrTPIUTrace");
    EXPECT_EQ(outcome.severity, Qx::Kel::Lumen::lumenToolsError::Internal);
}

}  // namespace
