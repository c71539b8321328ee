// The channel driver with an EmuTgtLink that lacks NewTgtAccess first on the
// library path: the channel cannot be initialised and says why.
#include <gtest/gtest.h>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "etb_channel_driver.h"
#include "lumenToolsError.h"
#include "xmtr_dummy.h"

namespace {

TEST(EtbChannelAdapter, LibraryWithoutFactoryFailsTheInitialisation)
{
    ChipIdLookupTesting::ChipIdDatabase database;
    database.AddDevice("Board/EtbCore_0").AddModule("Buffer").SetType("etb11");
    Qx::Kel::Trace::XmtrDummy transmitter;
    Qx::Kel::Trace::ETBChannelDriver driver(nullptr, &database, "Board/EtbCore_0", &transmitter, 1);
    try {
        driver.SetConfiguration("");
        ADD_FAILURE() << "initialised";
    } catch (Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        EXPECT_STREQ(error.GetErrorText(), "Cannot get target adapter factory. Bad installation.");
        EXPECT_STREQ(error.GetTitle(), "Trace Receiver");
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsErrorIF::Fatal);
    }
    // Not initialised: the driver's end leaves the transmitter alone.
}

}  // namespace
