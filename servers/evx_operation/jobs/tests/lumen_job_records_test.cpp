// lumen's job records (their offsets are checked where they are declared):
// what a submission hands the job manager is what it keeps, field by field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "evx_jobs_fixture.h"

namespace {

using namespace EvxJobsTesting;
using Qx::Kel::Lumen::JobDescriptor;
using Qx::Kel::Lumen::RangePoint;

// Shows that a descriptor and its two range points come back from the job manager's record as they
// were submitted, and which fields the two initialisers reset. Records are compared as text:
// Fields writes each one as name=value pairs through the Put overloads, so a mismatch names the
// field that differs. A field that Fields does not write takes no part in a comparison, so a field
// added to a record has to be added there as well.
template <typename Number>
void Put(std::ostringstream& text, const char* name, Number value)
{
    // The unary plus promotes bool and the narrow integers to int, so a byte is written as a
    // number and not as a character: a std::uint8_t of 65 gives 65, not A.
    text << name << '=' << +value << ' ';
}

// The brackets keep an empty list visible as "[] ", and the codes are written in their order, so a
// reordered list also differs: actions {21, 22} give "actions=[21 22 ] ".
void Put(std::ostringstream& text, const char* name, const std::vector<std::uint32_t>& codes)
{
    text << name << "=[";
    for (const std::uint32_t code : codes) {
        text << code << ' ';
    }
    text << "] ";
}

// Every field, named.
std::string Fields(const JobDescriptor& descriptor)
{
    std::ostringstream text;
    Put(text, "startAddress", descriptor.startAddress);
    Put(text, "endAddress", descriptor.endAddress);
    Put(text, "locationKind", descriptor.locationKind);
    Put(text, "events", descriptor.events);
    Put(text, "actions", descriptor.actions);
    Put(text, "otherCodes", descriptor.otherCodes);
    Put(text, "pins", descriptor.pins);
    Put(text, "pinValues", descriptor.pinValues);
    Put(text, "dataSize", descriptor.dataSize);
    Put(text, "dataValue", descriptor.dataValue);
    Put(text, "dataMask", descriptor.dataMask);
    Put(text, "accessWidth", descriptor.accessWidth);
    Put(text, "countValue", descriptor.countValue);
    Put(text, "counterWidth", descriptor.counterWidth);
    Put(text, "byteMode", descriptor.byteMode);
    Put(text, "countInCycles", descriptor.countInCycles);
    Put(text, "matchContext", descriptor.matchContext);
    Put(text, "contextId", descriptor.contextId);
    Put(text, "spare", descriptor.spare);
    Put(text, "accessMode", descriptor.accessMode);
    Put(text, "securityState", descriptor.securityState);
    Put(text, "contextComparator", descriptor.contextComparator);
    Put(text, "locationQualifier", descriptor.locationQualifier);
    Put(text, "compareMode", descriptor.compareMode);
    return text.str();
}

// Shares several field names with the descriptor's text, so a text is to be compared with one of
// the same record type.
std::string Fields(const RangePoint& point)
{
    std::ostringstream text;
    Put(text, "eventTriggered", point.eventTriggered);
    Put(text, "events", point.events);
    Put(text, "dataMemory", point.dataMemory);
    Put(text, "startAddress", point.startAddress);
    Put(text, "endAddress", point.endAddress);
    Put(text, "dataSize", point.dataSize);
    Put(text, "accessWidth", point.accessWidth);
    Put(text, "withData", point.withData);
    Put(text, "dataValue", point.dataValue);
    Put(text, "dataMask", point.dataMask);
    Put(text, "readAccess", point.readAccess);
    return text.str();
}

class LumenJobRecords : public JobManagerTest {};

TEST_F(LumenJobRecords, ASubmittedDescriptorAndItsRangePointsReadBackWhole)
{
    JobDescriptor descriptor;
    descriptor.startAddress = 0x1000;
    descriptor.endAddress = 0x1FFF;
    descriptor.locationKind = 2;
    descriptor.events = {0x60000123, 0x2774};
    descriptor.actions = {21, 22};
    descriptor.otherCodes = {66};
    descriptor.pins = {57};
    descriptor.pinValues = {0};
    descriptor.dataSize = 16;
    // Value and mask both need more than 32 bits, so a cut to 32 bits between the submission and
    // the record would show as another number.
    descriptor.dataValue = 0x12345678ABCDull;
    descriptor.dataMask = ~0xFFull;
    descriptor.accessWidth = 0x80000020;
    descriptor.countValue = 5;
    descriptor.counterWidth = 64;
    descriptor.byteMode = 1;
    descriptor.countInCycles = 1;
    descriptor.matchContext = 1;
    descriptor.contextId = 77;
    descriptor.spare = 3;
    descriptor.accessMode = 3;
    descriptor.securityState = 2;
    descriptor.contextComparator = 0x10002;
    descriptor.locationQualifier = 0x1FF00FF;
    descriptor.compareMode = 5;

    // The two points are made unlike each other, one with events and one on data memory with a
    // value, so exchanging start and stop on the way would show in rangePoints.
    RangePoint start;
    start.eventTriggered = true;
    start.events = {10100};
    start.startAddress = 0x2000;
    start.endAddress = 0x2000;
    start.dataSize = 32;
    start.accessWidth = 15;
    RangePoint stop;
    stop.dataMemory = true;
    stop.startAddress = 0x3000;
    stop.endAddress = 0x30FF;
    stop.dataSize = 8;
    stop.accessWidth = 2;
    stop.withData = true;
    stop.dataValue = 0xAB;
    stop.dataMask = 0xFF;
    stop.readAccess = 1;

    Qx::Kel::Lumen::JobMgrIF* jobManager = nullptr;
    ASSERT_EQ(GetlumenToolsJobMgrIF(&jobManager), 0);
    ASSERT_NE(jobManager, nullptr);
    // The job type is cast from a plain number and has to come back as the same 6; the last
    // argument, 4, comes back as requestedJob.
    const Qx::Kel::Lumen::JobInfo info("Event Profile", "EVX", kCpuId,
                                       static_cast<Qx::Kel::Lumen::lumenToolsJobIF::eJobType>(6), 4);
    EXPECT_EQ(jobManager->CountEvent(info, &start, &stop, &descriptor, -3, true), 1) << "jobs are numbered from 1";

    ASSERT_EQ(LumenTest_JobCount(), 1);
    const LumenTesting::SubmittedJob job = LumenTesting::Job(0);
    EXPECT_EQ(job.operation, "CountEvent");
    EXPECT_EQ(job.jobNumber, 1);
    EXPECT_EQ(job.jobName, "Event Profile");
    EXPECT_EQ(job.group, "EVX");
    EXPECT_EQ(job.cpuId, kCpuId);
    EXPECT_EQ(job.jobType, 6);
    EXPECT_EQ(job.requestedJob, 4);
    ASSERT_TRUE(job.hasDescriptor);
    EXPECT_EQ(Fields(job.descriptor), Fields(descriptor));
    ASSERT_EQ(job.rangePoints.size(), 2u);
    EXPECT_EQ(Fields(job.rangePoints[0]), Fields(start));
    EXPECT_EQ(Fields(job.rangePoints[1]), Fields(stop));
    // Scalars are kept as unsigned 64-bit words in the order of the arguments: -3 is sign-extended
    // to 0xFFFFFFFFFFFFFFFD and true becomes 1. The call log below shows the same two as -3 and 1.
    EXPECT_THAT(job.scalars, ::testing::ElementsAre(static_cast<std::uint64_t>(-3), 1u));
    EXPECT_THAT(LumenTesting::CallLog(), ::testing::ElementsAre("CountEvent(Event Profile, -3, 1)"));
}

TEST_F(LumenJobRecords, TheJobKindsDefaultsLeaveTheListsAndTheSpareField)
{
    JobDescriptor descriptor;
    // The record is filled before the reset, so a field that InitJobDescriptor passes over keeps
    // its old value and breaks the comparison.
    descriptor.startAddress = 0x1000;
    descriptor.endAddress = 0x1FFF;
    descriptor.locationKind = 4;
    descriptor.events = {7};
    descriptor.actions = {21};
    descriptor.dataSize = 8;
    descriptor.dataValue = 1;
    descriptor.dataMask = 2;
    descriptor.accessWidth = 3;
    descriptor.countValue = 4;
    descriptor.counterWidth = 64;
    descriptor.byteMode = 1;
    descriptor.countInCycles = 1;
    descriptor.matchContext = 1;
    descriptor.contextId = 5;
    descriptor.spare = 6;
    descriptor.accessMode = 7;
    descriptor.securityState = 8;
    descriptor.contextComparator = 9;
    descriptor.locationQualifier = 10;
    descriptor.compareMode = 5;
    TargetOperations::InitJobDescriptor(descriptor);
    // Starts as a fresh record and names what has to differ from one or be stated outright: the
    // sizes and widths 32, 15 and 32, and the events, actions and spare that come through the
    // reset. Code that uses a descriptor again therefore still has its old event and action codes
    // after InitJobDescriptor and must clear them itself if they are not to be sent.
    JobDescriptor expected;
    expected.events = {7};
    expected.actions = {21};
    expected.dataSize = 32;
    expected.accessWidth = 15;
    expected.counterWidth = 32;
    expected.spare = 6;
    EXPECT_EQ(Fields(descriptor), Fields(expected));

    RangePoint point;
    point.eventTriggered = true;
    point.events = {10100};
    point.dataMemory = true;
    point.startAddress = 0x2000;
    point.endAddress = 0x2FFF;
    point.dataSize = 8;
    point.accessWidth = 2;
    point.withData = true;
    point.dataValue = 0xAB;
    point.dataMask = 0xFF;
    point.readAccess = 1;
    TargetOperations::InitRangePoint(point);
    // Of the filled values the event list alone survives. The flag eventTriggered returns to the
    // fresh record's value although 10100 is still in the list, so a caller has to set the flag
    // again after the reset.
    RangePoint expectedPoint;
    expectedPoint.events = {10100};
    expectedPoint.dataSize = 32;
    expectedPoint.accessWidth = 15;
    EXPECT_EQ(Fields(point), Fields(expectedPoint));
}

}  // namespace
