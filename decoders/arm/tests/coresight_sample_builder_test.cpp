// The element rules of the CoreSight decoder: synthetic OpenCSD elements
// through the sample builder, over a small program image.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_sample_collector.h"
#include "decoder_records.h"
#include "ocsd_callbacks.h"
#include "ocsd_sample_builder.h"
#include "decoder_testing/byte_map_program_source.h"

namespace {

using Qx::Kel::Trace::OcsdSampleBuilder;
using Qx::Kel::Trace::SampleRecord;

// Twelve bytes are mapped from here and eight from kThumbBlock, so the first unmapped addresses
// after them are 0x100C and 0x2008. Several tests rely on running off that end.
constexpr std::uint64_t kArmLoop = 0x1000;
constexpr std::uint64_t kThumbBlock = 0x2000;
// A32: three instructions ending in a conditional backward branch.
const std::vector<std::uint8_t> kArmLoopBytes = {0x01, 0x00, 0x80, 0xE2, 0x0A, 0x00,
                                                 0x50, 0xE3, 0xFC, 0xFF, 0xFF, 0x1A};
// Thumb: a 16-bit BX LR, a 32-bit BL (first halfword 0xF000), a 16-bit B
// (0xE7FE, just below the 32-bit encodings).
const std::vector<std::uint8_t> kThumbBlockBytes = {0x70, 0x47, 0x00, 0xF0, 0x00, 0xB8, 0xFE, 0xE7};

// Start and end share bit 14: start is 0x4000 and end is 0xC000. A test of that bit alone cannot
// tell them apart, so the tests compare the whole status value.
constexpr std::uint64_t kStartOfTrace = std::uint64_t{1} << 14;
constexpr std::uint64_t kEndOfTrace = std::uint64_t{3} << 14;
constexpr std::uint64_t kEnteringSecure = 1;
// Numbers 1 to 15 fill bits 20 to 23, clear of the start, end and secure bits; 15 gives 0xF00000.
std::uint64_t ArmException(std::uint64_t number) { return number << 20; }

// The braces zero every field, so a test sets just what its element type needs, and an element has
// no cycle count unless one is asked for.
ocsd_generic_trace_elem Element(ocsd_gen_trc_elem_t type)
{
    ocsd_generic_trace_elem element{};
    element.elem_type = type;
    return element;
}

// The end address is exclusive: 0x1000 to 0x100C is three A32 instructions. Cycles of nullopt
// clear has_cc, which is not the same as a count of zero, where has_cc is set and the range still
// counts as having its own total.
ocsd_generic_trace_elem Range(std::uint64_t start, std::uint64_t end, ocsd_isa isa = ocsd_isa_arm,
                              std::optional<std::uint32_t> cycles = std::nullopt)
{
    ocsd_generic_trace_elem element = Element(OCSD_GEN_TRC_ELEM_INSTR_RANGE);
    element.st_addr = start;
    element.en_addr = end;
    // OpenCSD's count of the range's instructions; the builder asks only
    // whether there are any, and sizes Thumb ones from the image.
    element.num_instr_range = static_cast<std::uint32_t>((end - start) / (isa == ocsd_isa_thumb2 ? 2 : 4));
    element.isa = isa;
    element.has_cc = cycles.has_value();
    element.cycle_count = cycles.value_or(0);
    return element;
}

// For elements that carry a cycle count, a time stamp or both. The time stamp is always written,
// but it has a meaning only for the time stamp type.
ocsd_generic_trace_elem WithCycles(ocsd_gen_trc_elem_t type, std::optional<std::uint32_t> cycles,
                                   std::uint64_t timestamp = 0)
{
    ocsd_generic_trace_elem element = Element(type);
    element.has_cc = cycles.has_value();
    element.cycle_count = cycles.value_or(0);
    element.timestamp = timestamp;
    return element;
}

ocsd_generic_trace_elem Exception(std::uint32_t number)
{
    ocsd_generic_trace_elem element = Element(OCSD_GEN_TRC_ELEM_EXCEPTION);
    element.exception_number = number;
    return element;
}

// A range that counts no instructions and whose other fields were never set,
// as OpenCSD's ETMv3 decoder sends at the end of some damaged traces: every
// byte but the type and the count is what a fresh allocation held.
ocsd_generic_trace_elem RangeOfNoInstructions()
{
    ocsd_generic_trace_elem element;
    // The fill has to come before the two assignments, or it would overwrite them. Start and end
    // address both become 0xBEBEBEBEBEBEBEBE, so a builder that looked past the zero count would
    // work from nonsense.
    std::memset(&element, 0xBE, sizeof element);
    element.elem_type = OCSD_GEN_TRC_ELEM_INSTR_RANGE;
    element.num_instr_range = 0;
    return element;
}

ocsd_generic_trace_elem Inaccessible(std::uint64_t address)
{
    ocsd_generic_trace_elem element = Element(OCSD_GEN_TRC_ELEM_ADDR_NACC);
    element.st_addr = address;
    return element;
}

// A sample as the rows show it; absent values are nullopt. The position is
// the element count when the sample's slot was prepared, that is when the
// sample before it was made.
struct Expected {
    std::optional<std::uint64_t> address;
    std::uint32_t dataLength;
    std::optional<std::uint64_t> cycles;
    std::uint64_t status;
    std::optional<std::uint64_t> timestamp;
    std::uint32_t position;
};

// Prints only the values whose bit is set in `present`, so a field that holds a stale or zero
// number without its bit does not show. Numbers are decimal: the first instruction of the A32 loop
// reads "address=4096 length=4 cycles=1 @0". The overload for Expected must use the same names in
// the same order, because the tests compare the two texts.
std::string Describe(const SampleRecord& sample)
{
    using namespace Qx::Kel::Trace;
    std::string text;
    auto value = [&](const char* name, std::uint32_t bit, std::uint64_t number) {
        if (sample.present & bit) {
            text += std::string(name) + "=" + std::to_string(number) + " ";
        }
    };
    value("address", kSampleProgramAddress, sample.programAddress);
    value("length", kSampleProgramData, sample.programDataLength);
    value("cycles", kSampleCycles, sample.cycles);
    value("status", kSampleTraceStatus, sample.traceStatus);
    value("timestamp", kSampleGlobalTimeStamp, sample.globalTimeStamp);
    return text + "@" + std::to_string(sample.position.sampleNumber);
}

// The same with the instruction's bytes.
std::string DescribeWithBytes(const SampleRecord& sample)
{
    std::string text = Describe(sample);
    // Goes by the length alone, whatever `present` says, so a sample without data must have length
    // zero to print no bytes. The first A32 instruction adds " 1 0 128 226".
    for (std::uint32_t byte = 0; byte < sample.programDataLength; ++byte) {
        text += " " + std::to_string(sample.programData[byte]);
    }
    return text;
}

// Builds the text the SampleRecord overload gives for a matching sample. Length is left out when
// it is zero or there is no address, so the inaccessible address 0x8000 reads "address=32768
// status=1 @0".
std::string Describe(const Expected& expected)
{
    std::string text;
    auto value = [&](const char* name, std::optional<std::uint64_t> number) {
        if (number) {
            text += std::string(name) + "=" + std::to_string(*number) + " ";
        }
    };
    value("address", expected.address);
    value("length", expected.address && expected.dataLength ? std::optional<std::uint64_t>(expected.dataLength)
                                                            : std::nullopt);
    value("cycles", expected.cycles);
    value("status", expected.status ? std::optional<std::uint64_t>(expected.status) : std::nullopt);
    value("timestamp", expected.timestamp);
    return text + "@" + std::to_string(expected.position);
}

// Gives each test its own builder over its own small image, so running counts, positions and kept
// instruction bytes start afresh in every test.
class CoresightSampleBuilder : public ::testing::Test {
protected:
    CoresightSampleBuilder()
    {
        image_.Map(kArmLoop, kArmLoopBytes);
        image_.Map(kThumbBlock, kThumbBlockBytes);
        builder_.SetProgramSource(&image_);
    }

    std::vector<std::string> Buffered()
    {
        std::vector<std::string> samples;
        // Reads by index, which takes nothing out of the buffer, so a test can look at the samples
        // and still consume them later.
        for (std::uint64_t index = 0; index < builder_.SampleCount(); ++index) {
            samples.push_back(Describe(builder_.Sample(index)));
        }
        return samples;
    }

    // Declared before the builder, which holds a pointer to it from the constructor on, so that
    // the builder is destroyed first.
    DecoderTesting::ByteMapProgramSource image_;
    OcsdSampleBuilder builder_;
};

TEST_F(CoresightSampleBuilder, ElementSequencesBecomeSamples)
{
    // The cycle figures follow one running sum. A range without a count adds one for each
    // instruction and shows the sum on each. A range with a count adds it whole and shows the sum
    // on its last instruction only: after two plain instructions, a two-instruction range with a
    // count of 10 gives no value, then 12. A cycle count element between ranges raises the sum for
    // what follows: 5, then 3 more, then one instruction gives 9.
    const struct {
        const char* name;
        std::vector<ocsd_generic_trace_elem> elements;
        std::vector<Expected> samples;
    } cases[] = {
        {"trace on, then a range",
         {Element(OCSD_GEN_TRC_ELEM_TRACE_ON), Range(kArmLoop, kArmLoop + 12)},
         {{kArmLoop, 4, 1, kStartOfTrace, {}, 0}, {kArmLoop + 4, 4, 2, 0, {}, 1}, {kArmLoop + 8, 4, 3, 0, {}, 2}}},
        {"end of trace twice adds one end sample; none before any sample",
         {Element(OCSD_GEN_TRC_ELEM_EO_TRACE), Range(kArmLoop, kArmLoop + 4), Element(OCSD_GEN_TRC_ELEM_EO_TRACE),
          Element(OCSD_GEN_TRC_ELEM_EO_TRACE)},
         {{kArmLoop, 4, 1, 0, {}, 0}, {{}, 0, {}, kEndOfTrace, {}, 2}}},
        {"Thumb sizes follow each first halfword",
         {Range(kThumbBlock, kThumbBlock + 8, ocsd_isa_thumb2)},
         {{kThumbBlock, 2, 1, 0, {}, 0}, {kThumbBlock + 2, 4, 2, 0, {}, 1}, {kThumbBlock + 6, 2, 3, 0, {}, 2}}},
        {"a range with a cycle count puts the sum on its last instruction",
         {Range(kArmLoop, kArmLoop + 8), Range(kArmLoop, kArmLoop + 8, ocsd_isa_arm, 10)},
         {{kArmLoop, 4, 1, 0, {}, 0},
          {kArmLoop + 4, 4, 2, 0, {}, 1},
          {kArmLoop, 4, {}, 0, {}, 2},
          {kArmLoop + 4, 4, 12, 0, {}, 3}}},
        {"cycle counts before any sample are dropped; after, the last sample takes the count so far",
         {WithCycles(OCSD_GEN_TRC_ELEM_CYCLE_COUNT, 7), Range(kArmLoop, kArmLoop + 4, ocsd_isa_arm, 5),
          WithCycles(OCSD_GEN_TRC_ELEM_CYCLE_COUNT, 3), Range(kArmLoop + 4, kArmLoop + 8)},
         {{kArmLoop, 4, 5, 0, {}, 0}, {kArmLoop + 4, 4, 9, 0, {}, 1}}},
        {"a time stamp goes to the next sample; its cycle count closes the last one",
         {WithCycles(OCSD_GEN_TRC_ELEM_TIMESTAMP, 4, 1000), Range(kArmLoop, kArmLoop + 4),
          WithCycles(OCSD_GEN_TRC_ELEM_TIMESTAMP, 4, 2000), Range(kArmLoop + 4, kArmLoop + 8)},
         {{kArmLoop, 4, 1, 0, 1000, 0}, {kArmLoop + 4, 4, 6, 0, 2000, 2}}},
        {"inaccessible memory",
         {Inaccessible(0x8000), Range(kArmLoop, kArmLoop + 4)},
         {{0x8000, 0, {}, kEnteringSecure, {}, 0}, {kArmLoop, 4, 1, 0, {}, 1}}},
        {"exceptions 1 to 15 mark the last sample",
         {Exception(1), Range(kArmLoop, kArmLoop + 4), Exception(0), Range(kArmLoop, kArmLoop + 4), Exception(15),
          Range(kArmLoop, kArmLoop + 4), Exception(16)},
         {{kArmLoop, 4, 1, 0, {}, 0}, {kArmLoop, 4, 2, ArmException(15), {}, 2}, {kArmLoop, 4, 3, 0, {}, 4}}},
        {"a range of no instructions adds no sample and no cycles, whatever else it holds",
         {Range(kArmLoop, kArmLoop + 4), RangeOfNoInstructions(), Range(kArmLoop + 4, kArmLoop + 8)},
         {{kArmLoop, 4, 1, 0, {}, 0}, {kArmLoop + 4, 4, 2, 0, {}, 1}}},
        {"ranges without a path, contexts and events add no sample",
         {Element(OCSD_GEN_TRC_ELEM_I_RANGE_NOPATH), Element(OCSD_GEN_TRC_ELEM_PE_CONTEXT),
          Element(OCSD_GEN_TRC_ELEM_EVENT), Range(kArmLoop, kArmLoop + 4)},
         {{kArmLoop, 4, 1, 0, {}, 0}}},
    };
    for (const auto& sequence : cases) {
        SCOPED_TRACE(sequence.name);
        // A builder for each case, since the running sum and the position would otherwise carry
        // over from the case before.
        OcsdSampleBuilder builder;
        builder.SetProgramSource(&image_);
        for (const auto& element : sequence.elements) {
            // Elements that add no sample must answer "continue" too; another answer would tell
            // OpenCSD to stop decoding.
            EXPECT_EQ(builder.OnTraceElement(element), OCSD_RESP_CONT);
        }
        std::vector<std::string> actual, expected;
        for (std::uint64_t index = 0; index < builder.SampleCount(); ++index) {
            actual.push_back(Describe(builder.Sample(index)));
        }
        for (const auto& sample : sequence.samples) {
            expected.push_back(Describe(sample));
        }
        // Whole lists are compared, so a missing or extra sample fails as well as a wrong one.
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(CoresightSampleBuilder, InstructionBytesAreTheProgramDataAndUnmappedOnesReadAsZero)
{
    // The range runs from 0x1008 to 0x1010, but the image ends at 0x100C. The first instruction is
    // the mapped branch; the second lies wholly past the end and must still become a sample.
    builder_.OnTraceElement(Range(kArmLoop + 8, kArmLoop + 16));
    ASSERT_EQ(builder_.SampleCount(), 2u);
    const SampleRecord first = builder_.Sample(0);
    const std::vector<std::uint8_t> branch(first.programData, first.programData + 4);
    EXPECT_EQ(branch, (std::vector<std::uint8_t>{0xFC, 0xFF, 0xFF, 0x1A}));
    const SampleRecord second = builder_.Sample(1);
    const std::vector<std::uint8_t> unmapped(second.programData, second.programData + 4);
    EXPECT_EQ(unmapped, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(CoresightSampleBuilder, InstructionBytesAreReadAfreshForANewBlockAndAfterAReset)
{
    // Copies the bytes out of the sample, so a later change in the builder cannot alter a result
    // already taken.
    const auto bytesOf = [&](std::uint64_t index) {
        const SampleRecord sample = builder_.Sample(index);
        return std::vector<std::uint8_t>(sample.programData, sample.programData + 4);
    };
    const std::vector<std::uint8_t> add{0x01, 0x00, 0x80, 0xE2};
    builder_.OnTraceElement(Range(kArmLoop, kArmLoop + 4));
    EXPECT_EQ(bytesOf(0), add);

    // The image stops answering before the next block: its instructions
    // show what the image gives now.
    image_.SetFailing(true);
    // Without this call the same range could be answered from the bytes kept since the first read,
    // and the failing image would go unnoticed. The buffer itself is not emptied, so the new
    // sample has index 1.
    builder_.ForgetInstructionBytes();
    builder_.OnTraceElement(Range(kArmLoop, kArmLoop + 4));
    EXPECT_EQ(bytesOf(1), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    image_.SetFailing(false);
    // Reset has to drop the zeros kept while the image was failing, with no ForgetInstructionBytes
    // call to help. It also empties the buffer, so the next sample is index 0 again.
    builder_.Reset();
    builder_.OnTraceElement(Range(kArmLoop, kArmLoop + 4));
    EXPECT_EQ(bytesOf(0), add);
}

// A source that claims more bytes than asked, or throws.
class MisbehavingProgramSource : public DecoderTesting::ByteMapProgramSource {
public:
    bool throws = false;
    // Reports success and 16 bytes more than asked, and writes nothing to the buffer. A request
    // for 4 bytes is answered with 20, which the builder must cut back to 4.
    bool ReadMemory(std::uint64_t, std::uint32_t byteCount, std::uint32_t* bytesRead, std::uint8_t*) override
    {
        if (throws) {
            throw std::runtime_error("image reader failed");
        }
        *bytesRead = byteCount + 16;
        return true;
    }
};

TEST_F(CoresightSampleBuilder, ProgramReadsNeverAnswerMoreThanAskedNorLetAnExceptionOut)
{
    std::uint8_t buffer[8] = {};
    // Eight bytes are asked for at 0x1008, where four are left in the image, so a partial read
    // answers with what there is.
    EXPECT_EQ(builder_.ReadProgramMemory(kArmLoop + 8, 8, buffer), 4u);
    image_.SetFailing(true);
    EXPECT_EQ(builder_.ReadProgramMemory(kArmLoop, 4, buffer), 0u);

    MisbehavingProgramSource source;
    builder_.SetProgramSource(&source);
    EXPECT_EQ(builder_.ReadProgramMemory(kArmLoop, 4, buffer), 4u);
    source.throws = true;
    EXPECT_EQ(builder_.ReadProgramMemory(kArmLoop, 4, buffer), 0u);
    // Having no source is a valid state that reads as zero bytes. It also takes away the builder's
    // pointer to the local source, which is destroyed before the fixture's builder is.
    builder_.SetProgramSource(nullptr);
    EXPECT_EQ(builder_.ReadProgramMemory(kArmLoop, 4, buffer), 0u);
}

TEST_F(CoresightSampleBuilder, CallbacksUseOnlyAContextWithTheTag)
{
    using Qx::Kel::Trace::ElementCallback;
    using Qx::Kel::Trace::MemoryAccessCallback;
    Qx::Kel::Trace::OcsdCallbackContext context;
    context.builder = &builder_;
    // A copy that points to the same builder, so the tag is the one difference and the only ground
    // for refusing it.
    Qx::Kel::Trace::OcsdCallbackContext foreign = context;
    foreign.tag = 0x12345678;
    const ocsd_generic_trace_elem range = Range(kArmLoop, kArmLoop + 4);
    std::uint8_t buffer[4] = {};

    EXPECT_EQ(ElementCallback(&foreign, 0, 0, &range), OCSD_RESP_FATAL_SYS_ERR);
    EXPECT_EQ(ElementCallback(nullptr, 0, 0, &range), OCSD_RESP_FATAL_SYS_ERR);
    EXPECT_EQ(MemoryAccessCallback(&foreign, kArmLoop, OCSD_MEM_SPACE_ANY, 4, buffer), 0u);
    // The refused calls must leave no trace: the answer alone would not show that an element had
    // still reached the builder.
    EXPECT_EQ(builder_.SampleCount(), 0u);

    EXPECT_EQ(ElementCallback(&context, 0, 0, &range), OCSD_RESP_CONT);
    EXPECT_EQ(builder_.SampleCount(), 1u);
    EXPECT_EQ(MemoryAccessCallback(&context, kArmLoop, OCSD_MEM_SPACE_ANY, 4, buffer), 4u);
    // The fourth byte of the first A32 instruction, which shows that all four bytes reached the
    // caller's buffer.
    EXPECT_EQ(buffer[3], 0xE2);
}

TEST_F(CoresightSampleBuilder, TheLastSampleWaitsUntilTheTraceEndsAndKeepsWhatFollowsIt)
{
    builder_.OnTraceElement(WithCycles(OCSD_GEN_TRC_ELEM_TIMESTAMP, std::nullopt, 500));
    builder_.OnTraceElement(Range(kArmLoop, kArmLoop + 8));
    // Two samples are buffered but one is ready. The last is held back while the trace goes on,
    // because an exception or a cycle count that comes next may still change it.
    ASSERT_EQ(builder_.Ready(false), 1u);
    EXPECT_EQ(builder_.NextReady().programAddress, kArmLoop);
    builder_.Consume(1, false);
    // Emptied up to the held-back sample, which moved to the front.
    EXPECT_EQ(builder_.SampleCount(), 1u);
    EXPECT_EQ(builder_.Ready(false), 0u);

    // The exception marks the sample that was held back, which would be too late had it been
    // handed out. The time stamp of 900 waits for the next sample, here the end of the trace.
    builder_.OnTraceElement(Exception(3));
    builder_.OnTraceElement(WithCycles(OCSD_GEN_TRC_ELEM_TIMESTAMP, std::nullopt, 900));
    builder_.OnTraceElement(Element(OCSD_GEN_TRC_ELEM_EO_TRACE));
    // With the trace ended nothing can change the last sample any more, so both are ready. The
    // first has position 2: the time stamp of 500 counted one and the sample before it another.
    ASSERT_EQ(builder_.Ready(true), 2u);
    EXPECT_EQ(Describe(builder_.NextReady()), Describe(Expected{kArmLoop + 4, 4, 2, ArmException(3), {}, 2}));
    EXPECT_EQ(Describe(builder_.Sample(1)), Describe(Expected{{}, 0, {}, kEndOfTrace, 900, 3}));
    builder_.Consume(2, true);
    EXPECT_EQ(builder_.SampleCount(), 0u);
    EXPECT_EQ(builder_.Ready(true), 0u);
}

TEST_F(CoresightSampleBuilder, TheBufferGrowsInStepsAndAFailedGrowthIsAFatalResponse)
{
    const std::uint64_t step = OcsdSampleBuilder::kGrowthStep;
    // A range takes one place in the buffer, however many rows it makes; so
    // do a range and the passes over it that follow straight on.
    builder_.OnTraceElement(Range(0x100000, 0x100000 + 4 * step));
    EXPECT_EQ(builder_.SampleCount(), step);
    EXPECT_EQ(builder_.Capacity(), step);
    EXPECT_EQ(builder_.Sample(step - 1).programAddress, 0x100000 + 4 * (step - 1));
    // Three more passes over the same range make four times the rows and still use the one place.
    for (int pass = 0; pass < 3; ++pass) builder_.OnTraceElement(Range(0x100000, 0x100000 + 4 * step));
    EXPECT_EQ(builder_.SampleCount(), 4 * step);
    EXPECT_EQ(builder_.Capacity(), step);
    // Ranges that do not follow each other, a place each.
    auto nextRange = [range = std::uint64_t{0}]() mutable {
        return range++ % 2 == 0 ? Range(kArmLoop, kArmLoop + 4) : Range(kArmLoop + 4, kArmLoop + 8);
    };
    // One place is taken by the passes above, so these need step + 1 places in all and force one
    // growth.
    for (std::uint64_t range = 0; range < step; ++range) {
        builder_.OnTraceElement(nextRange());
    }
    EXPECT_EQ(builder_.Capacity(), 2 * step);

    builder_.SetCapacityLimit(2 * step);
    // With step + 1 places taken, step - 1 more fill the buffer to exactly 2 * step. Every one of
    // them must be accepted; the next would need a growth that the limit forbids.
    for (std::uint64_t range = 0; range < step - 1; ++range) {
        ASSERT_EQ(builder_.OnTraceElement(nextRange()), OCSD_RESP_CONT);
    }
    EXPECT_EQ(builder_.OnTraceElement(nextRange()), OCSD_RESP_FATAL_SYS_ERR);
    // A refused growth leaves the capacity as it was.
    EXPECT_EQ(builder_.Capacity(), 2 * step);
}

TEST_F(CoresightSampleBuilder, RowsHandedOutAreTheBufferedSamplesHoweverManyTheTableTakesAtATime)
{
    const std::vector<ocsd_generic_trace_elem> elements = {
        Element(OCSD_GEN_TRC_ELEM_TRACE_ON),
        Range(kThumbBlock, kThumbBlock + 8, ocsd_isa_thumb2),
        Element(OCSD_GEN_TRC_ELEM_PE_CONTEXT),
        Range(kArmLoop, kArmLoop + 12),
        WithCycles(OCSD_GEN_TRC_ELEM_TIMESTAMP, std::nullopt, 700),
        Range(kThumbBlock, kThumbBlock + 8, ocsd_isa_thumb2),
        Exception(3),
        Inaccessible(0x8000),
        Range(kArmLoop, kArmLoop + 12, ocsd_isa_arm, 4),
        WithCycles(OCSD_GEN_TRC_ELEM_CYCLE_COUNT, 6),
        Range(kThumbBlock, kThumbBlock + 8, ocsd_isa_thumb2),
        Element(OCSD_GEN_TRC_ELEM_EO_TRACE),
    };
    std::vector<std::string> expected;
    // The expected rows come from the index reads of one builder, the handed ones from FormatReady
    // on another, so the two ways of reaching a row check each other.
    for (const auto& element : elements) builder_.OnTraceElement(element);
    for (std::uint64_t index = 0; index < builder_.SampleCount(); ++index) {
        expected.push_back(DescribeWithBytes(builder_.Sample(index)));
    }
    // Four Thumb or A32 groups of three rows come to 12, and a fifth to 15; the inaccessible
    // address and the end of the trace make 17.
    ASSERT_EQ(expected.size(), 17u);

    // Every room from one row up to all 17, so that the end of a read falls after each row at some
    // point.
    for (std::uint32_t room = 1; room <= expected.size(); ++room) {
        SCOPED_TRACE(room);
        OcsdSampleBuilder builder;
        builder.SetProgramSource(&image_);
        ArmDecoderTesting::SampleCollector table;
        std::vector<std::string> handed;
        // The first half of the elements, a read, then the rest and reads
        // until none is left.
        for (std::size_t element = 0; element < elements.size(); ++element) {
            // Six elements are in by now and have made nine rows. The ninth stays back whatever
            // the room, and the exception fed right after this read has to show on it.
            if (element == elements.size() / 2) {
                table.NewRead(room);
                builder.FormatReady(table, room, false);
                for (const SampleRecord& sample : table.samples) handed.push_back(DescribeWithBytes(sample));
            }
            builder.OnTraceElement(elements[element]);
        }
        // Reads at least once and stops at the first read that gives nothing, which is how a
        // caller learns that no rows are left.
        do {
            table.NewRead(room);
            builder.FormatReady(table, room, true);
            for (const SampleRecord& sample : table.samples) handed.push_back(DescribeWithBytes(sample));
        } while (!table.samples.empty());
        EXPECT_EQ(handed, expected);
        EXPECT_EQ(builder.SampleCount(), 0u);
    }
}

// Ranges that come again are sized and read from the image once and kept
// until the next block or until their store is full; long ones are not kept.
// Whichever way a row's instructions are found, it is the sample it stands
// for: a long trace of ranges, many of them again, read a page at a time
// with new blocks in between.
TEST_F(CoresightSampleBuilder, RowsOfRangesThatComeAgainAreTheirSamplesWhetherKeptOrNot)
{
    constexpr std::uint64_t kCode = 0x40000;
    std::vector<std::uint8_t> code(0x2000);
    for (std::size_t at = 0; at + 1 < code.size(); at += 2) {
        // Halfwords below and at or above 0xE800, so that Thumb sizes vary.
        const std::uint32_t halfword = (at * 0x9E37u >> 3) % 3 == 0 ? 0xF000 + at : 0x4600 + at % 0x800;
        // Stored low byte first, as the builder reads halfwords. 0xF000 + at fits 16 bits only
        // below offset 0x1000; the Thumb ranges made below start less than 2000 bytes in and are
        // at most 80 bytes long, so they stay where the large halfwords keep their value.
        code[at] = static_cast<std::uint8_t>(halfword);
        code[at + 1] = static_cast<std::uint8_t>(halfword >> 8);
    }
    image_.Map(kCode, code);
    std::vector<ocsd_generic_trace_elem> elements;
    for (std::uint64_t k = 0; k < 3000; ++k) {
        // Contexts and time stamps fall between ranges at steps that share no pattern with the
        // ranges' own, so repeated ranges are met both straight on and with something in between.
        if (k % 13 == 0) elements.push_back(Element(OCSD_GEN_TRC_ELEM_PE_CONTEXT));
        if (k % 50 == 0) elements.push_back(WithCycles(OCSD_GEN_TRC_ELEM_TIMESTAMP, std::nullopt, k));
        const std::optional<std::uint32_t> cycles =
            k % 11 == 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(k)) : std::nullopt;
        // Some ranges come again straight on, as a loop's do.
        const std::uint64_t passes = k % 3 == 0 ? 1 + k % 4 : 1;
        // Adds the passes before the last, which follows below and is the only one that can carry
        // a cycle count. For k = 33 there are two passes: one without a count, then the same range
        // with a count of 33.
        for (std::uint64_t pass = 1; pass < passes; ++pass) {
            // These conditions and addresses must stay the same as in the block after the loop, or
            // the extra passes would no longer be over the range that follows them.
            if (k % 97 == 0) {
                elements.push_back(Range(kCode, kCode + 4 * 100, ocsd_isa_arm));
            } else if (k % 5 == 0) {
                const std::uint64_t start = kCode + 2 * (k % 1000);
                elements.push_back(Range(start, start + 2 * (k % 40 + 1), ocsd_isa_thumb2));
            } else {
                const std::uint64_t start = kCode + 4 * (k % 1500);
                elements.push_back(Range(start, start + 4 * ((k * 13) % 64 + 1), ocsd_isa_arm));
            }
        }
        if (k % 97 == 0) {
            elements.push_back(Range(kCode, kCode + 4 * 100, ocsd_isa_arm, cycles));
        } else if (k % 5 == 0) {
            const std::uint64_t start = kCode + 2 * (k % 1000);
            elements.push_back(Range(start, start + 2 * (k % 40 + 1), ocsd_isa_thumb2, cycles));
        } else {
            // Starts go up to 4 * 1499 bytes in and lengths up to 64 instructions, which ends at
            // 6252 at most, inside the 8192 bytes mapped.
            const std::uint64_t start = kCode + 4 * (k % 1500);
            elements.push_back(Range(start, start + 4 * ((k * 13) % 64 + 1), ocsd_isa_arm, cycles));
        }
    }
    elements.push_back(Element(OCSD_GEN_TRC_ELEM_EO_TRACE));
    std::vector<std::string> expected;
    for (const auto& element : elements) builder_.OnTraceElement(element);
    for (std::uint64_t index = 0; index < builder_.SampleCount(); ++index) {
        expected.push_back(DescribeWithBytes(builder_.Sample(index)));
    }

    OcsdSampleBuilder builder;
    builder.SetProgramSource(&image_);
    ArmDecoderTesting::SampleCollector table;
    std::vector<std::string> handed;
    // Hands out at most 1000 rows and tells whether there were any, so that the last loop can run
    // until the buffer is empty.
    const auto read = [&](bool traceEnded) {
        table.NewRead(1000);
        builder.FormatReady(table, 1000, traceEnded);
        for (const SampleRecord& sample : table.samples) handed.push_back(DescribeWithBytes(sample));
        return !table.samples.empty();
    };
    for (std::size_t element = 0; element < elements.size(); ++element) {
        // A read every 150 elements takes fewer rows than those elements commonly make, so rows
        // pile up and many are still waiting when the kept bytes are forgotten. Their instructions
        // then have to be found again and come out the same.
        if (element % 150 == 0) read(false);
        if (element % 1000 == 0) builder.ForgetInstructionBytes();
        builder.OnTraceElement(elements[element]);
    }
    while (read(true)) {
    }
    // Checked first, so that a wrong count stops here and does not go on to compare two very long
    // lists.
    ASSERT_EQ(handed.size(), expected.size());
    EXPECT_EQ(handed, expected);
}

// A loop's range again and again, straight on: each pass's rows are the
// range's, their positions and cycle counts going on, however reads, a
// table with less room, rows passed over and a new block cut the passes.
TEST_F(CoresightSampleBuilder, PassesOverARangeAreItsRowsWhereverReadsCutThem)
{
    constexpr int kThumbPasses = 7;
    constexpr int kArmPasses = 5;
    std::vector<ocsd_generic_trace_elem> elements;
    std::vector<std::string> expected;
    std::uint32_t row = 0;
    // The row of the instruction at `offset` of `length` bytes.
    const auto expectRow = [&](std::uint64_t start, const std::vector<std::uint8_t>& bytes, std::uint32_t offset,
                               std::uint32_t length) {
        std::string text = Describe(Expected{start + offset, length, row + 1, 0, {}, row});
        for (std::uint32_t byte = 0; byte < length; ++byte) text += " " + std::to_string(bytes[offset + byte]);
        expected.push_back(text);
        ++row;
    };
    for (int pass = 0; pass < kThumbPasses; ++pass) {
        elements.push_back(Range(kThumbBlock, kThumbBlock + 8, ocsd_isa_thumb2));
        expectRow(kThumbBlock, kThumbBlockBytes, 0, 2);
        expectRow(kThumbBlock, kThumbBlockBytes, 2, 4);
        expectRow(kThumbBlock, kThumbBlockBytes, 6, 2);
    }
    for (int pass = 0; pass < kArmPasses; ++pass) {
        elements.push_back(Range(kArmLoop, kArmLoop + 12));
        for (std::uint32_t offset = 0; offset < 12; offset += 4) expectRow(kArmLoop, kArmLoopBytes, offset, 4);
    }
    elements.push_back(Element(OCSD_GEN_TRC_ELEM_EO_TRACE));
    // Seven and five passes of three rows make 36, so the end row has position 36. It has no data,
    // so the text without bytes is the same as the text with them.
    expected.push_back(Describe(Expected{{}, 0, {}, kEndOfTrace, {}, row}));

    for (std::uint32_t room = 1; room <= expected.size(); ++room) {
        for (const bool newBlocks : {false, true}) {
            SCOPED_TRACE(std::to_string(room) + (newBlocks ? " with new blocks" : ""));
            OcsdSampleBuilder builder;
            builder.SetProgramSource(&image_);
            ArmDecoderTesting::SampleCollector table;
            std::vector<std::string> handed;
            // A read after every element, of more rows than the table has
            // room for.
            const auto read = [&](bool traceEnded) {
                // Forgets the kept bytes before each read, so that a pass cut by the table's room
                // has to go on with its instructions read again.
                if (newBlocks) builder.ForgetInstructionBytes();
                table.NewRead(room);
                // The limit is three above the room, so the table is what ends the read. With a
                // room of 2, five rows are asked for and two are taken, and the builder must go on
                // from the third.
                builder.FormatReady(table, room + 3, traceEnded);
                for (const SampleRecord& sample : table.samples) handed.push_back(DescribeWithBytes(sample));
                return !table.samples.empty();
            };
            for (const auto& element : elements) {
                builder.OnTraceElement(element);
                read(false);
            }
            while (read(true)) {
            }
            EXPECT_EQ(handed, expected);
        }
    }
    // At least one row is always left, so the buffer is not emptied and its indexes do not move:
    // after passing over `skip` rows, Sample(skip) and NextReady are the same row. Passing over
    // all of them would empty it.
    for (std::uint32_t skip = 0; skip < expected.size(); ++skip) {
        SCOPED_TRACE("passing over " + std::to_string(skip));
        OcsdSampleBuilder builder;
        builder.SetProgramSource(&image_);
        for (const auto& element : elements) builder.OnTraceElement(element);
        builder.Consume(skip, true);
        EXPECT_EQ(DescribeWithBytes(builder.NextReady()), expected[skip]);
        EXPECT_EQ(DescribeWithBytes(builder.Sample(skip)), expected[skip]);
    }
}

TEST_F(CoresightSampleBuilder, ResetEmptiesTheBufferButKeepsTheRunningCount)
{
    builder_.OnTraceElement(Range(kArmLoop, kArmLoop + 8));
    builder_.Reset();
    EXPECT_EQ(builder_.SampleCount(), 0u);
    EXPECT_EQ(builder_.PositionCounter(), 0u);
    // The cycle sum survives Reset while the position does not, so only ClearRunningCount starts
    // the cycles again. Without it, the next instruction would show 3, not 1.
    EXPECT_EQ(builder_.RunningCount(), 2u);
    builder_.ClearRunningCount();
    builder_.OnTraceElement(Range(kArmLoop, kArmLoop + 4));
    EXPECT_EQ(Buffered(), std::vector<std::string>{Describe(Expected{kArmLoop, 4, 1, 0, {}, 0})});
}

}  // namespace
