#include "trace_status.h"

#include <gtest/gtest.h>

#include <functional>

namespace EvxTrace {
namespace {

TEST(TraceStatus, DefaultRecord)
{
    const TraceStatus_t record;
    EXPECT_EQ(record.code, TraceStatusCode::Unknown);
    EXPECT_EQ(record.subCode, 0);
    EXPECT_EQ(record.text, "Unknown");
    EXPECT_TRUE(record.initializePending && record.calibrationRequired && record.calibrationPending);
    EXPECT_FALSE(record.canStart || record.idle || record.canStop || record.dataAvailable || record.bufferWrapped);
    EXPECT_EQ(record.progress, -1);
    EXPECT_TRUE(record.spareFlag);
}

TEST(TraceStatus, RecordsAreEqualOnlyWhenEveryFieldIs)
{
    TraceStatus_t recording;
    recording.code = TraceStatusCode::Recording;
    recording.text = "Recording trace data ";
    recording.progress = 95;

    // Each change touches one field; none leaves the record equal.
    const struct {
        const char* field;
        std::function<void(TraceStatus_t&)> change;
    } changes[] = {
        {"code", [](TraceStatus_t& r) { r.code = TraceStatusCode::Reading; }},
        {"subCode", [](TraceStatus_t& r) { r.subCode = 2; }},
        {"text", [](TraceStatus_t& r) { r.text = "Recording trace data."; }},
        {"initializePending", [](TraceStatus_t& r) { r.initializePending = false; }},
        {"calibrationRequired", [](TraceStatus_t& r) { r.calibrationRequired = false; }},
        {"calibrationPending", [](TraceStatus_t& r) { r.calibrationPending = false; }},
        {"canStart", [](TraceStatus_t& r) { r.canStart = true; }},
        {"idle", [](TraceStatus_t& r) { r.idle = true; }},
        {"canStop", [](TraceStatus_t& r) { r.canStop = true; }},
        {"dataAvailable", [](TraceStatus_t& r) { r.dataAvailable = true; }},
        {"progress", [](TraceStatus_t& r) { r.progress = 100; }},
        {"bufferWrapped", [](TraceStatus_t& r) { r.bufferWrapped = true; }},
        {"spareFlag", [](TraceStatus_t& r) { r.spareFlag = false; }},
    };
    for (const auto& [field, change] : changes) {
        SCOPED_TRACE(field);
        TraceStatus_t changed = recording;
        change(changed);
        EXPECT_FALSE(changed == recording);
        EXPECT_TRUE(changed != recording);
    }

    const TraceStatus_t copy = recording;
    EXPECT_TRUE(copy == recording);
    EXPECT_FALSE(copy != recording);
    TraceStatus_t assigned;
    assigned = recording;
    EXPECT_EQ(assigned, recording);
}

}  // namespace
}  // namespace EvxTrace
