// The reference-count base as the package's objects use it: counted by the
// kit, or counting for themselves and taking only QueryInterface from it.
#include <gtest/gtest.h>

#include "ReferenceCount.h"

namespace {

using ReferenceCounting::IReferenceCount;

// Counts its destructions; derives as the package's objects do, the
// interface as a virtual base of its own.
class Counted : public virtual IReferenceCount, public virtual TargetOperations::ReferenceCount {
public:
    explicit Counted(int& destroyed) : destroyed_(destroyed) {}

protected:
    ~Counted() override { ++destroyed_; }

private:
    int& destroyed_;
};

// Keeps a count of its own and never ends through it.
class SelfCounted : public TargetOperations::ReferenceCount {
public:
    unsigned AddRef() override { return ++own_; }
    unsigned Release() override { return --own_; }
    ~SelfCounted() override = default;

private:
    unsigned own_ = 5;
};

TEST(ReferenceCount, TheLastReleaseDestroysThroughTheVirtualDestructor)
{
    int destroyed = 0;
    IReferenceCount* object = new Counted(destroyed);
    EXPECT_EQ(object->AddRef(), 2u) << "a new object holds its maker's reference";
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCount, QueryInterfaceAnswersNullAndOverridesKeepTheirOwnCount)
{
    SelfCounted object;
    IReferenceCount& face = object;
    for (const auto id : {ReferenceCounting::ClassID_IBooleanProperty, ReferenceCounting::ClassID_IJobManagerIF,
                          ReferenceCounting::ClassID_ILocationProperty2}) {
        EXPECT_EQ(face.QueryInterface(id), nullptr) << id;
    }
    EXPECT_EQ(face.AddRef(), 6u);
    EXPECT_EQ(face.Release(), 5u);
}

}  // namespace
