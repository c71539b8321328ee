// The bundle over a simulated processor of the target-access library, bound
// by name as the platform libraries bind it; what reached the adapter is read
// from the processor's access log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "target_access.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace EmuTgtLinkTesting;

constexpr const char* kCpu = "Board/Q5x_1";
constexpr uint8_t kPage = 5;
constexpr uint32_t kUntouched = 0xDEADBEEF;

class TargetAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimulateProcessor(kCpu, false, true));
        ASSERT_TRUE(Reset(kCpu));
        adapter = Adapter(kCpu);
        ASSERT_NE(adapter, nullptr);
    }

    static uint32_t Peeked(uint8_t page, uint64_t address)
    {
        uint32_t value = 0;
        EXPECT_TRUE(Peek(kCpu, page, address, &value));
        return value;
    }

    Qx::Kel::Lumen::TargetAdapter* adapter = nullptr;
};

// One word access of the memory group and what it reached on the adapter.
struct Routing {
    const char* access;
    uint64_t address;
    std::vector<std::string> adapterCalls;
    uint64_t value;  // read, or stored at address and address + 4
};

void PrintTo(const Routing& routing, std::ostream* out)
{
    *out << routing.access << " at 0x" << std::hex << routing.address;
}

class MemoryRouting : public TargetAccess, public ::testing::WithParamInterface<Routing> {};

TEST_P(MemoryRouting, ChoosesTheAdapterCallByAddressAndWidth)
{
    const Routing& routing = GetParam();
    const std::string access = routing.access;
    ASSERT_TRUE(Poke(kCpu, kPage, routing.address, 0x1234ABCD));
    ASSERT_TRUE(Poke(kCpu, kPage, routing.address + 4, 0x5678EF01));
    TargetAccess_t bundle(adapter, kPage);
    bundle.taerror = -5;

    uint64_t read = 0;
    int32_t result = -1;
    if (access == "Read32") {
        uint32_t word = kUntouched;
        result = bundle.mem[kTaRead32].Read32(routing.address, &word);
        read = word;
    } else if (access == "Write32") {
        const uint32_t word = 0xCAFE;
        result = bundle.mem[kTaWrite32].Write32(routing.address, &word);
    } else if (access == "Read64") {
        result = bundle.mem[kTaRead64].Read64(routing.address, &read);
    } else {
        result = bundle.mem[kTaWrite64].Write64(routing.address, 0x0123456789ABCDEFull);
    }

    EXPECT_EQ(result, 0);
    EXPECT_EQ(bundle.GetTaError(), 0);
    EXPECT_THAT(AccessLogLines(kCpu), ElementsAreArray(routing.adapterCalls));
    if (access.rfind("Read", 0) == 0) {
        EXPECT_EQ(read, routing.value);
    } else {
        EXPECT_EQ(Peeked(kPage, routing.address), static_cast<uint32_t>(routing.value));
        EXPECT_EQ(Peeked(kPage, routing.address + 4), static_cast<uint32_t>(routing.value >> 32));
    }
}

const std::string kFace = "GetInterface number=3 result=face";

INSTANTIATE_TEST_SUITE_P(
    LowAndHighAddresses, MemoryRouting,
    ::testing::Values(
        Routing{"Read32", 0xFFFFFFFF, {"ReadMemory page=5 address=0xffffffff length=4 data=0x1234abcd result=0"},
                0x1234ABCD},
        Routing{"Read32", 0x100000000,
                {kFace, "ReadMemory64 page=5 address=0x100000000 length=8 data=0x1234abcd,0x5678ef01 result=0"},
                0x1234ABCD},
        Routing{"Write32", 0xFFFFFFFF, {"WriteMemory page=5 address=0xffffffff length=4 data=0xcafe result=0"},
                0x5678EF010000CAFEull},
        Routing{"Write32", 0x100000000,
                {kFace, "WriteMemory64 page=5 address=0x100000000 length=4 data=0xcafe result=0"},
                0x5678EF010000CAFEull},
        Routing{"Read64", 0xFFFFFFFF,
                {kFace, "ReadMemory64 page=5 address=0xffffffff length=8 data=0x1234abcd,0x5678ef01 result=0"},
                0x5678EF011234ABCDull},
        Routing{"Read64", 0x100000000,
                {kFace, "ReadMemory64 page=5 address=0x100000000 length=8 data=0x1234abcd,0x5678ef01 result=0"},
                0x5678EF011234ABCDull},
        Routing{"Write64", 0xFFFFFFFF,
                {kFace, "WriteMemory64 page=5 address=0xffffffff length=8 data=0x89abcdef,0x1234567 result=0"},
                0x0123456789ABCDEFull},
        Routing{"Write64", 0x100000000,
                {kFace, "WriteMemory64 page=5 address=0x100000000 length=8 data=0x89abcdef,0x1234567 result=0"},
                0x0123456789ABCDEFull}),
    [](const ::testing::TestParamInfo<Routing>& info) {
        return std::string(info.param.access) + (info.param.address > 0xFFFFFFFF ? "High" : "Low");
    });

TEST_F(TargetAccess, WithoutTheSixtyFourBitFaceHighAndWideAccessesFailWithBadParameter)
{
    ASSERT_TRUE(SetFeature(kCpu, kEmuTgtLinkFeature64BitFace, false));
    TargetAccess_t bundle(adapter, kPage);
    uint32_t word = kUntouched;
    uint64_t wide = kUntouched;
    uint32_t block[2] = {kUntouched, kUntouched};
    const std::vector<std::function<int32_t()>> accesses = {
        [&] { return bundle.mem[kTaRead32].Read32(0x100000000, &word); },
        [&] { return bundle.mem[kTaWrite32].Write32(0x100000000, &word); },
        [&] { return bundle.mem[kTaRead64].Read64(0x1000, &wide); },
        [&] { return bundle.mem[kTaWrite64].Write64(0x1000, 1); },
        [&] { return bundle.block[kTaReadBlock].ReadBlock(0x100000000, block, 8); },
        [&] { return bundle.reg[kTaRead64].Read64("PC", &wide); },
        [&] { return bundle.reg[kTaWrite64].Write64("PC", 1); },
    };
    for (std::size_t index = 0; index < accesses.size(); ++index) {
        bundle.taerror = 0;
        EXPECT_EQ(accesses[index](), kTaBadParameter) << "access " << index;
        EXPECT_EQ(bundle.GetTaError(), kTaBadParameter) << "access " << index;
    }
    EXPECT_EQ(word, kUntouched);
    EXPECT_EQ(wide, kUntouched);
    EXPECT_THAT(block, ElementsAre(kUntouched, kUntouched));
    EXPECT_THAT(AccessLogLines(kCpu), ::testing::Each(std::string("GetInterface number=3 result=null")));
    EXPECT_EQ(Peeked(kPage, 0x100000000), 0u);
}

TEST_F(TargetAccess, TaErrorFollowsEveryAccessOfItsOwnBundle)
{
    TargetAccess_t first(adapter, 1);
    TargetAccess_t second(adapter, 2);
    EXPECT_EQ(first.GetTaError(), 0);
    EXPECT_EQ(first.GetPage(), 1);
    EXPECT_EQ(second.GetPage(), 2);

    ASSERT_TRUE(InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 28));
    const uint32_t word = 0x77;
    EXPECT_EQ(first.mem[kTaWrite32].Write32(0x40, &word), 28);
    EXPECT_EQ(first.GetTaError(), 28);
    EXPECT_EQ(second.GetTaError(), 0) << "each bundle has its own taerror";
    EXPECT_EQ(second.mem[kTaWrite32].Write32(0x40, &word), 0);
    EXPECT_EQ(first.GetTaError(), 28);

    uint32_t read = 0;
    EXPECT_EQ(first.reg[kTaRead32].Read32("DNUM", &read), 0);
    EXPECT_EQ(first.GetTaError(), 0) << "a success after a failure clears it";
    EXPECT_EQ(Peeked(1, 0x40), 0u);
    EXPECT_EQ(Peeked(2, 0x40), 0x77u) << "each bundle accesses its own page";

    // Every accessor of a bundle shares the taerror and the page.
    EXPECT_EQ(first.mem[2].page, 1);
    EXPECT_EQ(first.block[3].taerror, &first.taerror);
    EXPECT_EQ(first.reg[7].taerror, &first.taerror);
}

TEST_F(TargetAccess, RegistersAreLookedUpByNameOnEveryAccess)
{
    ASSERT_TRUE(SetRegister(kCpu, "X1", 0x1122334455667788ull));
    TargetAccess_t bundle(adapter, kPage);
    uint32_t word = 0;
    ASSERT_EQ(bundle.reg[kTaRead32].Read32("X1", &word), 0);
    EXPECT_EQ(word, 0x55667788u);
    const uint32_t written = 0xAA;
    ASSERT_EQ(bundle.reg[kTaWrite32].Write32("X1", &written), 0);
    uint64_t wide = 0;
    ASSERT_EQ(bundle.reg[kTaRead64].Read64("X1", &wide), 0);
    EXPECT_EQ(wide, 0x11223344000000AAull);
    ASSERT_EQ(bundle.reg[kTaWrite64].Write64("X1", 0x8000000000000001ull), 0);
    ASSERT_TRUE(GetRegister(kCpu, "X1", &wide));
    EXPECT_EQ(wide, 0x8000000000000001ull);
    EXPECT_THAT(AccessLogLines(kCpu), ElementsAre("GetRegisterId name=X1 id=1 result=0",
                                            "ReadRegister name=X1 id=1 value=0x55667788 result=0",
                                            "GetRegisterId name=X1 id=1 result=0",
                                            "WriteRegister name=X1 id=1 value=0xaa result=0", kFace,
                                            "GetRegisterId64 name=X1 id=1 result=0",
                                            "ReadRegister64 name=X1 id=1 value=0x11223344000000aa result=0", kFace,
                                            "GetRegisterId64 name=X1 id=1 result=0",
                                            "WriteRegister64 name=X1 id=1 value=0x8000000000000001 result=0"));
}

TEST_F(TargetAccess, AFailedLookupReadsAndWritesNothing)
{
    ASSERT_TRUE(SetRegister(kCpu, "EVX_CNTL", 0x10));
    ASSERT_TRUE(InjectFault(kCpu, kEmuTgtLinkFaultRegisterLookup, 0, "EVX_CNTL", 31));
    TargetAccess_t bundle(adapter, kPage);
    uint32_t word = kUntouched;
    uint64_t wide = kUntouched;
    EXPECT_EQ(bundle.reg[kTaRead32].Read32("EVX_CNTL", &word), 31);
    EXPECT_EQ(bundle.reg[kTaWrite32].Write32("EVX_CNTL", &word), 31);
    EXPECT_EQ(bundle.reg[kTaRead64].Read64("EVX_CNTL", &wide), 31);
    EXPECT_EQ(bundle.reg[kTaWrite64].Write64("EVX_CNTL", 1), 31);
    EXPECT_EQ(bundle.GetTaError(), 31);
    EXPECT_EQ(word, kUntouched);
    EXPECT_EQ(wide, kUntouched);
    for (const std::string& call : AccessLogLines(kCpu)) {
        EXPECT_EQ(call.find("Register name="), std::string::npos) << call;
    }
    ASSERT_TRUE(GetRegister(kCpu, "EVX_CNTL", &wide));
    EXPECT_EQ(wide, 0x10u);
}

TEST_F(TargetAccess, NullArgumentsGiveBadParameterWithoutAnAdapterCall)
{
    TargetAccess_t bundle(adapter, kPage);
    TargetAccess_t unbound(nullptr, kPage);
    uint32_t word = 0;
    uint64_t wide = 0;
    const std::vector<std::function<int32_t()>> accesses = {
        [&] { return bundle.mem[kTaRead32].Read32(0x10, nullptr); },
        [&] { return bundle.mem[kTaRead32].Read32(0x100000000, nullptr); },
        [&] { return bundle.mem[kTaWrite32].Write32(0x10, nullptr); },
        [&] { return bundle.mem[kTaRead64].Read64(0x10, nullptr); },
        [&] { return bundle.block[kTaReadBlock].ReadBlock(0x10, nullptr, 4); },
        [&] { return bundle.block[kTaReadBlock].ReadBlock(0x100000000, nullptr, 4); },
        [&] { return bundle.reg[kTaRead32].Read32(nullptr, &word); },
        [&] { return bundle.reg[kTaRead32].Read32("PC", nullptr); },
        [&] { return bundle.reg[kTaWrite32].Write32(nullptr, &word); },
        [&] { return bundle.reg[kTaWrite32].Write32("PC", nullptr); },
        [&] { return bundle.reg[kTaRead64].Read64(nullptr, &wide); },
        [&] { return bundle.reg[kTaRead64].Read64("PC", nullptr); },
        [&] { return bundle.reg[kTaWrite64].Write64(nullptr, 1); },
        [&] { return unbound.mem[kTaRead32].Read32(0x10, &word); },
        [&] { return unbound.mem[kTaWrite32].Write32(0x100000000, &word); },
        [&] { return unbound.mem[kTaRead64].Read64(0x10, &wide); },
        [&] { return unbound.mem[kTaWrite64].Write64(0x10, 1); },
        [&] { return unbound.block[kTaReadBlock].ReadBlock(0x10, &word, 4); },
        [&] { return unbound.reg[kTaRead32].Read32("PC", &word); },
        [&] { return unbound.reg[kTaWrite32].Write32("PC", &word); },
        [&] { return unbound.reg[kTaRead64].Read64("PC", &wide); },
        [&] { return unbound.reg[kTaWrite64].Write64("PC", 1); },
    };
    for (std::size_t index = 0; index < accesses.size(); ++index) {
        bundle.taerror = 0;
        unbound.taerror = 0;
        EXPECT_EQ(accesses[index](), kTaBadParameter) << "access " << index;
        EXPECT_EQ(bundle.GetTaError() | unbound.GetTaError(), kTaBadParameter) << "access " << index;
    }
    EXPECT_THAT(AccessLogLines(kCpu), IsEmpty());
}

TEST_F(TargetAccess, BlockReadsFillExactlyTheCallersWords)
{
    const uint64_t high = 0x200000000;
    for (uint32_t index = 0; index < 5; ++index) {
        ASSERT_TRUE(Poke(kCpu, kPage, high + 4 * index, 0xA0000000 + index));
        ASSERT_TRUE(Poke(kCpu, kPage, 0x800 + 4 * index, 0xB0000000 + index));
    }
    TargetAccess_t bundle(adapter, kPage);

    // Four words and two guard words behind them.
    std::vector<uint32_t> buffer(6, kUntouched);
    ASSERT_EQ(bundle.block[kTaReadBlock].ReadBlock(high, buffer.data(), 16), 0);
    EXPECT_THAT(buffer, ElementsAre(0xA0000000u, 0xA0000001u, 0xA0000002u, 0xA0000003u, kUntouched, kUntouched));

    // A length that ends in a part of a word fills only those bytes.
    buffer.assign(6, kUntouched);
    ASSERT_EQ(bundle.block[kTaReadBlock].ReadBlock(high, buffer.data(), 6), 0);
    EXPECT_THAT(buffer, ElementsAre(0xA0000000u, 0xDEAD0001u, kUntouched, kUntouched, kUntouched, kUntouched));

    buffer.assign(6, kUntouched);
    ASSERT_EQ(bundle.block[kTaReadBlock].ReadBlock(0x800, buffer.data(), 16), 0);
    EXPECT_THAT(buffer, ElementsAre(0xB0000000u, 0xB0000001u, 0xB0000002u, 0xB0000003u, kUntouched, kUntouched));

    ASSERT_TRUE(InjectFault(kCpu, kEmuTgtLinkFaultAddress, high + 4, nullptr, 4));
    buffer.assign(6, kUntouched);
    EXPECT_EQ(bundle.block[kTaReadBlock].ReadBlock(high, buffer.data(), 16), 4);
    EXPECT_EQ(bundle.GetTaError(), 4);
    EXPECT_THAT(buffer, ::testing::Each(kUntouched)) << "a failed read leaves the buffer";

    const std::vector<std::string> calls = AccessLogLines(kCpu);
    EXPECT_THAT(calls, ::testing::Contains("ReadMemory64 page=5 address=0x200000000 length=6 data=0xa0000000,0xa0000001 "
                                           "result=0"));
    EXPECT_THAT(calls, ::testing::Contains("ReadMemory page=5 address=0x800 length=16 "
                                           "data=0xb0000000,0xb0000001,0xb0000002,0xb0000003 result=0"));
}

}  // namespace
