// The binding of the board's USB driver: its holds, and the guards that
// answer neutral values while it is unbound.
#include <gtest/gtest.h>

#include <string>

#include "RazorodiUsbTesting.h"
#include "razorodi_usb_binding.h"

namespace {

TEST(UsbBinding, CallsTheDriverWhileHeldAndAnswersNeutrallyWithout)
{
    const RazorodiUsbTesting::Controls usb;
    usb.AddBoard("RZ01");
    int32_t loaded = 0;
    ASSERT_EQ(1, TetherLib::BindRazorodiUsb(&loaded));
    EXPECT_EQ(1, loaded);
    ASSERT_EQ(1, TetherLib::BindRazorodiUsb(&loaded));
    EXPECT_EQ(1, TetherLib::UnbindRazorodiUsb());

    // Still bound by the first hold.
    int32_t opened = 0;
    RAZORODI_HANDLE board = TetherLib::UsbOpenByIndex(RAZORODI_USB_VENDOR_ID, RAZORODI_USB_PRODUCT_ID,
                                                      RAZORODI_USB_INTERFACE_GUID, 0, RAZORODI_OPEN_TO_USE, &opened);
    ASSERT_NE(nullptr, board);
    EXPECT_EQ(1, opened);
    const uint8_t packet[] = {'$', '?', '#', '3', 'f'};
    uint32_t moved = 0;
    EXPECT_NE(0, TetherLib::UsbWritePacket(board, packet, sizeof packet, &moved));
    EXPECT_EQ(sizeof packet, moved);
    // The firmware's answer to the halt request.
    uint8_t buffer[512];
    EXPECT_EQ(0, TetherLib::UsbReadPacket(board, buffer, sizeof buffer, &moved, 100, 0));
    EXPECT_EQ("$S00#b3", std::string(reinterpret_cast<const char*>(buffer), moved));
    EXPECT_NE(0, TetherLib::UsbTerminate(board));
    EXPECT_EQ(1, TetherLib::UnbindRazorodiUsb());
    EXPECT_EQ(0, TetherLib::UnbindRazorodiUsb());

    opened = 1;
    EXPECT_EQ(nullptr, TetherLib::UsbOpenByIndex(RAZORODI_USB_VENDOR_ID, RAZORODI_USB_PRODUCT_ID,
                                                 RAZORODI_USB_INTERFACE_GUID, 0, RAZORODI_OPEN_TO_USE, &opened));
    EXPECT_EQ(0, opened);
    moved = 7;
    EXPECT_EQ(0, TetherLib::UsbWritePacket(board, packet, sizeof packet, &moved));
    EXPECT_EQ(0u, moved);
    moved = 7;
    EXPECT_EQ(55, TetherLib::UsbReadPacket(board, buffer, sizeof buffer, &moved, 100, 0));
    EXPECT_EQ(0u, moved);
    moved = 7;
    EXPECT_EQ(0, TetherLib::UsbEndpoint0Transfer(board, 0x80, 6, 0x0303, 0x0409, 2, buffer, &moved));
    EXPECT_EQ(0u, moved);
    EXPECT_EQ(0, TetherLib::UsbTerminate(board));
}

}  // namespace
