// The register paths of the resource base, run for each build over its unit.
// Besides unit_fixture.h's, the traits type gives
//     using resource = <the build's evx_resource_base>;
//     static std::unique_ptr<resource> make_resource(TargetAccess_t* access);
// a resource over the bundle (both bundles on the vector DSP), or over none.
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxRegisterAccess, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/unit_fixture.h"
#include "platform_log.h"

namespace evx_testing {

// Drives a build's resource against the simulated unit and compares what comes back: the result
// code, the log of accesses that reached the adapter, and the lines in the platform log. A
// register access by offset is two memory accesses, the offset written to the iar_add word and the
// data then moved through iar_dat, so the tests compare exact sequences of lines. The fixture's
// helpers build those expected lines for the build's page and layout. Each test makes its own
// resource over the core's access bundle, or over none.
template <class Unit>
class EvxRegisterAccess : public unit_fixture<Unit> {
protected:
    // A nonzero result is the adapter's fault code and gives the line of a failed write; the value
    // still shows, since it was sent.
    std::string write(std::uint64_t address, std::uint32_t value, int result = 0) const
    {
        return mem_write_line(Unit::page, address, value, result);
    }

    // For successful reads only: a failed one returns no value and has its own line,
    // mem_read_failed_line.
    std::string read(std::uint64_t address, std::uint32_t value) const
    {
        return mem_read_line(Unit::page, address, value);
    }

    // "<level> <scope>::<operation>: <message>", as the recorder shows it.
    static std::string record(int level, const char* operation, const std::string& message)
    {
        // The scope comes from the build's layout, so one expected text serves each build.
        return std::to_string(level) + " " + Unit::resource::layout.scope + "::" + operation + ": " + message;
    }
};

TYPED_TEST_SUITE_P(EvxRegisterAccess);

// One write and one read on different registers, so the value read cannot be left over from the
// write.
TYPED_TEST_P(EvxRegisterAccess, IndirectAccessGoesThroughTheIndexPair)
{
    const auto resource = TypeParam::make_resource(&this->core.access());
    const unit_words words = TypeParam::words();
    // Set in the model directly, so it adds nothing to the access log compared below.
    this->unit.set_unit_register(177, 0x1234);
    std::uint32_t value = 0;

    EXPECT_EQ(resource->evx_register_write(134, 0xABCD, "FUNC_CNTL"), 0);
    EXPECT_EQ(resource->evx_register_read(177, &value, "CNT_RLD_1"), 0);

    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(this->unit.unit_register(134), 0xABCDu);
    // ElementsAre allows no extra line and no other order. The index is written again for the
    // second access: 134 then data out, 177 then data in.
    EXPECT_THAT(this->core.access_log(),
                ::testing::ElementsAre(this->write(words.iar_add, 134), this->write(words.iar_dat, 0xABCD),
                                       this->write(words.iar_add, 177), this->read(words.iar_dat, 0x1234)));
}

// Each access stops at its first failed step; what reached the adapter is
// the access log.
TYPED_TEST_P(EvxRegisterAccess, FailuresStopTheAccessAndGiveTheirCode)
{
    using resource_type = typename TypeParam::resource;
    const unit_words words = TypeParam::words();
    // Differs from the expected results 4 and 5, which shows that the resource gives its own codes
    // and does not pass the adapter's on: 4 for a failed read, 5 for a failed write. An indirect
    // read whose index write fails therefore gives 5.
    constexpr int kFault = 9;
    struct Case {
        const char* what;
        std::uint64_t faulted;  // 0: none
        std::function<std::int32_t(resource_type&)> access;
        std::int32_t result;
        std::vector<std::string> log;
    };
    // The read lambdas hold this by reference, so it has to outlive the loop over the cases.
    std::uint32_t value = 0;
    const auto indirect_write = [](resource_type& r) { return r.evx_register_write(134, 1, "FUNC_CNTL"); };
    const auto indirect_read = [&](resource_type& r) { return r.evx_register_read(177, &value, "CNT_RLD_1"); };
    // A CPU register is found by its name. Without one the access fails before the adapter is
    // reached, hence the empty logs in the last two cases.
    const auto unnamed_read = [&](resource_type& r) { return r.direct_reg_read(nullptr, &value); };
    const auto unnamed_write = [](resource_type& r) { return r.direct_reg_write(nullptr, 1); };
    const std::string failed_data_read = mem_read_failed_line(TypeParam::page, words.iar_dat, kFault);
    const Case cases[] = {
        // what, faulted word, access, result, what reached the adapter
        {"indirect write, index fails", words.iar_add, indirect_write, 5, {this->write(words.iar_add, 134, kFault)}},
        {"indirect write, data fails", words.iar_dat, indirect_write, 5,
         {this->write(words.iar_add, 134), this->write(words.iar_dat, 1, kFault)}},
        {"indirect read, index fails", words.iar_add, indirect_read, 5, {this->write(words.iar_add, 177, kFault)}},
        {"indirect read, data fails", words.iar_dat, indirect_read, 4,
         {this->write(words.iar_add, 177), failed_data_read}},
        {"CPU register read without a name", 0, unnamed_read, 4, {}},
        {"CPU register write without a name", 0, unnamed_write, 5, {}},
    };
    for (const Case& each : cases) {
        // The log is compared from its first line, so lines or a fault left by the case before
        // would spoil this one.
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(TypeParam::processor));
        // The model is attached after the reset, as simulated_core asks, and lives for one case.
        unit_model unit(TypeParam::processor, TypeParam::page, words);
        if (each.faulted != 0) {
            // The fault sits on one word of the pair. With iar_dat faulted the index write still
            // succeeds, so two lines are expected; with iar_add faulted the access ends after one.
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultAddress, each.faulted,
                                                       nullptr, kFault));
        }
        const auto resource = TypeParam::make_resource(&this->core.access());
        EXPECT_EQ(each.access(*resource), each.result) << each.what;
        EXPECT_EQ(this->core.access_log(), each.log) << each.what;
    }
}

// The vector-DSP system builds such a resource for a block without CPU
// registers; every access answers success and leaves the output alone.
TYPED_TEST_P(EvxRegisterAccess, AResourceWithoutBundleAccessesNothing)
{
    const auto resource = TypeParam::make_resource(nullptr);
    // A marker that shows whether a read touched its output. The result alone does not tell a
    // caller that no value was read.
    std::uint32_t value = 0xDEAD;

    EXPECT_EQ(resource->evx_register_write(134, 1, "FUNC_CNTL"), 0);
    EXPECT_EQ(resource->evx_register_read(134, &value, "FUNC_CNTL"), 0);
    EXPECT_EQ(resource->direct_mem_write(0x100, 1, "EVX_CNTL"), 0);
    EXPECT_EQ(resource->direct_mem_read(0x100, &value, "EVX_CNTL"), 0);
    EXPECT_EQ(resource->direct_reg_write("BRKEN", 1), 0);
    EXPECT_EQ(resource->direct_reg_read("BRKEN", &value), 0);

    EXPECT_EQ(value, 0xDEADu);
    EXPECT_THAT(this->core.access_log(), ::testing::IsEmpty());
}

// The name decides about the trace line, not about the access: the same write is made without and
// with one.
TYPED_TEST_P(EvxRegisterAccess, OnlyNamedAccessesLeaveATraceLine)
{
    const log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
    const auto resource = TypeParam::make_resource(&this->core.access());
    // Two forms of one location: words() has the address the adapter sees, the layout the argument
    // a caller passes. The trace line shows the former.
    const std::uint64_t address = TypeParam::words().iar_add;
    const std::uint32_t argument = TypeParam::resource::layout.iar_add;

    EXPECT_EQ(resource->direct_mem_write(argument, 7, nullptr), 0);
    std::uint32_t stored = 0;
    // Looks at the simulated memory without going through the resource, so the check does not
    // depend on the path under test.
    ASSERT_TRUE(EmuTgtLinkTesting::Peek(TypeParam::processor, TypeParam::page, address, &stored));
    EXPECT_EQ(stored, 7u) << "written without a name";
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_TARGET_ACCESS), ::testing::IsEmpty());

    EXPECT_EQ(resource->direct_mem_write(argument, 7, "IAR_ADD"), 0);
    // snprintf cuts what does not fit, and a cut line would no longer match; a longer expected
    // text needs a larger buffer.
    char line[160];
    std::snprintf(line, sizeof line,
                  "WRITE_MEM_32: mem.taerror= 0  mem.name=IAR_ADD  mem.address=0x%llx  mem.page=%u  mem.value=0x7  "
                  "wkb.script=liveSess.mem.write(%u,0x%llx,0x7,32)\n",
                  static_cast<unsigned long long>(address), TypeParam::page, TypeParam::page,
                  static_cast<unsigned long long>(address));
    // 256 is PLATFORM_LOG_TARGET_ACCESS as the recorder prints it. Exactly one line is expected,
    // as the unnamed write left none.
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_TARGET_ACCESS),
                ::testing::ElementsAre(this->record(256, "direct_mem_write", line)));
}

TYPED_TEST_P(EvxRegisterAccess, EachStepLogsWhatItDoes)
{
    const log_recorder recorder(PLATFORM_LOG_ERROR | PLATFORM_LOG_COMMON);
    const auto resource = TypeParam::make_resource(&this->core.access());
    const auto& layout = TypeParam::resource::layout;
    this->unit.set_unit_register(177, 0x1234);
    std::uint32_t value = 0;
    // Room for "0x", eight digits and the terminator. These lines show the address as passed, from
    // the layout, unlike the trace line of the target access.
    char index_address[16], data_address[16];
    std::snprintf(index_address, sizeof index_address, "0x%x", layout.iar_add);
    std::snprintf(data_address, sizeof data_address, "0x%x", layout.iar_dat);

    EXPECT_EQ(resource->evx_register_read(177, &value, nullptr), 0);
    // The lines nest as the calls do: the register read opens, the index write and the data read
    // each log start and end, and the register read closes. A missing name becomes "unknown" here
    // and does not stop the access. The offset shows in decimal, 177, but as 0xb1 where it is the
    // value written. Texts are compared letter for letter.
    EXPECT_THAT(
        recorder.lines(PLATFORM_LOG_ERROR | PLATFORM_LOG_COMMON),
        ::testing::ElementsAre(
            this->record(16, "evx_register_read", "EVX Register read: Register unknown, Offset=177"),
            this->record(16, "direct_mem_write",
                         std::string("EVX memory write to IAR_ADD: Address=") + index_address + ", Value=0xb1"),
            this->record(16, "direct_mem_write", "EVX memory write done!"),
            this->record(16, "direct_mem_read", std::string("EVX memory read from IAR_DAT: Address=") + data_address),
            this->record(16, "direct_mem_read", "EVX memroy read done! Value = 0x1234"),
            this->record(16, "evx_register_read", "EVX Register read done! Value = 0x1234")));

    // Injected only now, since the read above has to succeed through the same iar_dat word.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultRegisterLookup, 0, "BRKEN", 3));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultAddress,
                                               TypeParam::words().iar_dat, nullptr, 3));
    EXPECT_EQ(resource->direct_reg_read("BRKEN", &value), 4);
    EXPECT_EQ(resource->direct_reg_write(nullptr, 0), 5);
    // A failure is logged at each level it passes, so this single call leaves the last two error
    // lines, inner step first.
    EXPECT_EQ(resource->evx_register_read(177, &value, "CNT_RLD_1"), 4);
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_ERROR),
                ::testing::ElementsAre(
                    this->record(1, "direct_reg_read", "EVX register read failed!"),
                    this->record(1, "direct_reg_write", "EVX register write failed for no register name passed"),
                    this->record(1, "direct_mem_read", "EVX memory read failed!"),
                    this->record(1, "evx_register_read", "EVX Register read failed!")));
}

// Each TYPED_TEST_P of the suite has to be listed by name; googletest stops the program with an
// error when one is missing.
REGISTER_TYPED_TEST_SUITE_P(EvxRegisterAccess, IndirectAccessGoesThroughTheIndexPair,
                            FailuresStopTheAccessAndGiveTheirCode, AResourceWithoutBundleAccessesNothing,
                            OnlyNamedAccessesLeaveATraceLine, EachStepLogsWhatItDoes);

}  // namespace evx_testing
