// CreatePipeFactory when memory runs out while the factory is made: null
// instead of an exception across the C export, and the next call makes the
// factory. This program replaces operator new, which
// the library loaded by name calls too.
#include <gtest/gtest.h>

#include "pipe_factory.h"
#include "platform/dynamic_library.h"
#include "qx_testing/failing_allocation.h"

namespace {

using QxTesting::FailingAllocations;

TEST(PipeFactoryOutOfMemory, AFactoryThatCannotBeMadeIsNullAndTheNextCallMakesOne)
{
    void* library = Platform::OpenLibrary(Qx::Kel::Trace::kPipeFactoryLibrary);
    const auto create = reinterpret_cast<Qx::Kel::Trace::CreatePipeFactoryFunction>(
        Platform::FindSymbol(library, Qx::Kel::Trace::kCreatePipeFactory));
    const auto destroy = reinterpret_cast<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
        Platform::FindSymbol(library, Qx::Kel::Trace::kDestroyPipeFactory));
    ASSERT_NE(create, nullptr) << Platform::LastLibraryErrorText();
    ASSERT_NE(destroy, nullptr);
    // Once first, so that what the process makes once (its logger) is made.
    Qx::Kel::Trace::CPipeFactory* first = create();
    ASSERT_NE(first, nullptr);
    destroy(first);

    FailingAllocations::made = 0;
    FailingAllocations::failing = 1;
    Qx::Kel::Trace::CPipeFactory* refused = create();
    FailingAllocations::failing = 0;
    EXPECT_EQ(refused, nullptr);
    EXPECT_GE(FailingAllocations::made, 1) << "the factory's making reached the allocator";

    Qx::Kel::Trace::CPipeFactory* made = create();
    ASSERT_NE(made, nullptr);
    destroy(made);
}

}  // namespace
