// The C interfaces of the DSP and vector-DSP cores' trace transmitter
// drivers keep what the target adapter or the allocator throws: each
// function answers a result code instead (7 when memory ran out, else 2),
// an open that fails keeps nothing, and a handle whose accesses threw stays
// open and usable. This program replaces operator new.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_handle_registry.h"
#include "ip_testing/cell_model.h"
#include "q5_trc.h"
#include "q9_trc.h"
#include "qx_testing/failing_allocation.h"

namespace {

using namespace IpDriverTesting;
using IpTesting::CellModel;
using QxTesting::FailingAllocations;

// An adapter whose every access throws what the case says.
class ThrowingAdapter : public EmuTgtLinkTesting::RefusingTargetAdapter {
public:
    std::function<void()> raise;

    int WriteMemory(const uint32_t*, uint32_t, uint32_t, uint16_t) override { return Raise(); }
    int ReadMemory(uint32_t*, uint32_t, uint32_t, uint16_t) override { return Raise(); }
    int WriteRegister(uint32_t, uint32_t) override { return Raise(); }
    int ReadRegister(uint32_t, uint32_t*) override { return Raise(); }
    int GetRegisterId(const char*, uint32_t*) override { return Raise(); }

private:
    int Raise()
    {
        raise();
        return -1;
    }
};

struct ThrowCase {
    const char* what;
    std::function<void()> raise;
    int result;
};

const ThrowCase kThrowCases[] = {
    {"runtime error", [] { throw std::runtime_error("the probe went away"); }, kIpBadParameter},
    {"memory ran out", [] { throw std::bad_alloc(); }, kIpNoMemory},
    {"not an exception class", [] { throw 42; }, kIpBadParameter},
};

// One driver's C interface as the tests drive it: its unit on the simulated
// cells, the record its handles keep (pointed at the throwing adapter by a
// case), and its functions on a handle.
class Q5Face {
public:
    using Handle = Q5TrcState*;

    explicit Q5Face(SimulatedCells& cells) : unitRecord(cells.Record()), adtfRecord(cells.Record(kCellBase + 0x1000))
    {
        unit_.SetWord(0x02C, 0x040C);  // the module id
    }

    int Open(Handle* handle) { return Q5_TRC_open(&params_, handle); }
    static int Flush(Handle handle) { return Q5_TRC_flush(handle); }
    static int Close(Handle handle) { return Q5_TRC_close(handle); }
    // Every function that reaches the target.
    std::vector<int> Calls(Handle handle) const
    {
        return {Q5_TRC_enable(handle, &config_), Q5_TRC_flush(handle),    Q5_TRC_start(handle),
                Q5_TRC_stop(handle),            Q5_TRC_disable(handle), Q5_TRC_globalbp(handle, true, true)};
    }
    IpTargetAccess_t& Record() { return unitRecord; }

private:
    CellModel unit_{kProcessor, kPage, kCellBase, 0x168};
    IpTargetAccess_t unitRecord;
    IpTargetAccess_t adtfRecord;
    const Q5TrcOpenParams params_{&unitRecord, &adtfRecord, 0, 1, 0x33, 0};
    const Q5TrcEnableConfig config_{};
};

class Q9Face {
public:
    using Handle = Q9TrcState*;

    explicit Q9Face(SimulatedCells& cells) : record_(cells.Record()) { unit_.SetWord(0x00, 0x62010000); }

    int Open(Handle* handle)
    {
        unit_.SetWord(0x04, 0x2);  // owned by the debugger
        return Q9_TRC_open(&params_, handle);
    }
    static int Flush(Handle handle) { return Q9_TRC_flush(handle); }
    static int Close(Handle handle) { return Q9_TRC_close(handle); }
    std::vector<int> Calls(Handle handle) const
    {
        return {Q9_TRC_enable(handle, &config_), Q9_TRC_flush(handle), Q9_TRC_disable(handle)};
    }
    IpTargetAccess_t& Record() { return record_; }

private:
    CellModel unit_{kProcessor, kPage, kCellBase, 0x30};
    IpTargetAccess_t record_;
    const Q9TrcOpenParams params_{&record_, 0x21};
    const Q9TrcEnableConfig config_{};
};

template <typename Face>
class TrcCFace : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }

    void Working() { face.Record() = cells.Record(); }
    void Throwing(const ThrowCase& row)
    {
        adapter.raise = row.raise;
        face.Record().access = &throwing;
    }

    SimulatedCells cells;
    ThrowingAdapter adapter;
    TargetAccess_t throwing{&adapter, kPage};
    Face face{cells};
};

using Faces = ::testing::Types<Q5Face, Q9Face>;
TYPED_TEST_SUITE(TrcCFace, Faces);

TYPED_TEST(TrcCFace, FunctionsAnswerACodeForWhatTheAdapterThrows)
{
    for (const ThrowCase& row : kThrowCases) {
        SCOPED_TRACE(row.what);
        typename TypeParam::Handle refused = nullptr;
        this->Throwing(row);
        EXPECT_EQ(this->face.Open(&refused), row.result);
        EXPECT_EQ(refused, nullptr);

        this->Working();
        typename TypeParam::Handle handle = nullptr;
        ASSERT_EQ(this->face.Open(&handle), kIpOk);
        this->Throwing(row);
        for (const int result : this->face.Calls(handle)) {
            EXPECT_EQ(result, row.result);
        }
        this->Working();
        EXPECT_EQ(TypeParam::Flush(handle), kIpOk) << "still open";
        this->Throwing(row);
        EXPECT_EQ(TypeParam::Close(handle), row.result);
        EXPECT_EQ(TypeParam::Flush(handle), kIpInvalidHandle) << "closed all the same";
        this->Working();
    }
}

// Each allocation an open makes fails in turn (the handle registry's entry
// among them): no exception leaves the open, memory that ran out answers 7,
// and an open that fails keeps no handle.
TYPED_TEST(TrcCFace, OpensThatRunOutOfMemoryKeepNothing)
{
    typename TypeParam::Handle handle = nullptr;
    ASSERT_EQ(this->face.Open(&handle), kIpOk);
    TypeParam::Close(handle);
    FailingAllocations::made = 0;
    ASSERT_EQ(this->face.Open(&handle), kIpOk);
    const long allocations = FailingAllocations::made;
    TypeParam::Close(handle);
    ASSERT_GT(allocations, 0);

    bool outOfMemory = false;
    for (long failing = 1; failing <= allocations; ++failing) {
        handle = nullptr;
        FailingAllocations::made = 0;
        FailingAllocations::failing = failing;
        const int result = this->face.Open(&handle);
        FailingAllocations::failing = 0;
        outOfMemory |= result == kIpNoMemory;
        EXPECT_EQ(handle != nullptr, result == kIpOk) << "allocation " << failing;
        if (handle != nullptr) {
            TypeParam::Close(handle);
        }
    }
    EXPECT_TRUE(outOfMemory);
}

}  // namespace
