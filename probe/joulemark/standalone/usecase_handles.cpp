#include "usecase_handles.h"

#include <memory>
#include <set>

#include "console_output.h"
#include "joulemark_usecase.h"
#include "prodtest_usecase.h"
#include "uMutex.h"

namespace Joulemark {

namespace {

template <typename Context, uint32_t Magic>
struct HandleBlock {
    static constexpr uint32_t kMagic = Magic;
    uint32_t magic = Magic;
    Context context;
};

using JoulemarkBlock = HandleBlock<JoulemarkUsecase, kJoulemarkMagic>;
using ProdtestBlock = HandleBlock<ProdtestUsecase, kProdtestMagic>;

// The blocks that are handles now.
class LiveHandles {
public:
    void Add(void* block)
    {
        QX_KEL::uMutexLock hold(lock_);
        blocks_.insert(block);
    }

    // The block when the pointer is a live handle of that kind, else null.
    template <typename Block>
    Block* Find(void* handle)
    {
        QX_KEL::uMutexLock hold(lock_);
        return Live<Block>(handle);
    }

    // Takes the block out of the live ones: it is no handle from now on.
    template <typename Block>
    Block* Remove(void* handle)
    {
        QX_KEL::uMutexLock hold(lock_);
        Block* block = Live<Block>(handle);
        if (block != nullptr) {
            blocks_.erase(handle);
        }
        return block;
    }

private:
    template <typename Block>
    Block* Live(void* handle)
    {
        if (blocks_.count(handle) == 0) {
            return nullptr;
        }
        Block* block = static_cast<Block*>(handle);
        return block->magic == Block::kMagic ? block : nullptr;
    }

    QX_KEL::uMutex lock_;
    std::set<void*> blocks_;
};

LiveHandles& Handles()
{
    static LiveHandles& handles = *new LiveHandles;
    return handles;
}

template <typename Block>
int Destroy(void* handle)
{
    Block* block = Handles().Remove<Block>(handle);
    if (block == nullptr) {
        return -1;
    }
    block->magic = 0;
    delete block;
    return 0;
}

// Makes the block (null: it could not, and said so) and sets its context
// up; only a context that is set up becomes a handle. What a set-up throws
// past its steps' reports (memory that ran out) leaves through the export's
// guard, and the block goes with its owner.
template <typename Block, typename Config, typename Make>
int Create(const Config* config, void** handle, Make make)
{
    if (handle == nullptr) {
        return -1;
    }
    *handle = nullptr;
    if (config == nullptr) {
        return -1;
    }
    std::unique_ptr<Block> block = make();
    if (!block) {
        return -1;
    }
    if (const int32_t result = block->context.Init(*config)) {
        block->magic = 0;
        return result;
    }
    Handles().Add(block.get());
    *handle = block.release();
    return 0;
}

}  // namespace

int JoulemarkCreate(const JoulemarkConfig* config, void** handle)
{
    const int result = Create<JoulemarkBlock>(config, handle, []() -> std::unique_ptr<JoulemarkBlock> {
        try {
            return std::make_unique<JoulemarkBlock>();
        } catch (const std::exception& failure) {
            PrintText(failure.what());
        } catch (...) {
            PrintLine("Failed to create joulemark usecase");
        }
        return nullptr;
    });
    return result == 0 ? 0 : -1;
}

int JoulemarkDestroy(void* handle)
{
    return Destroy<JoulemarkBlock>(handle);
}

int JoulemarkRun(void* handle)
{
    JoulemarkBlock* block = Handles().Find<JoulemarkBlock>(handle);
    return block != nullptr ? block->context.Run() : -1;
}

int JoulemarkStop(void* handle)
{
    JoulemarkBlock* block = Handles().Find<JoulemarkBlock>(handle);
    return block != nullptr ? block->context.Stop() : -1;
}

int ProdtestCreate(const ProdtestConfig* config, void** handle)
{
    return Create<ProdtestBlock>(config, handle, []() -> std::unique_ptr<ProdtestBlock> {
        try {
            return std::make_unique<ProdtestBlock>();
        } catch (const ProbeOpenFailure& failure) {
            PrintText(failure.what());
        } catch (...) {
            PrintLine("Failed to create prodtest usecase");
        }
        return nullptr;
    });
}

int ProdtestDestroy(void* handle)
{
    return Destroy<ProdtestBlock>(handle);
}

int ProdtestRun(void* handle)
{
    ProdtestBlock* block = Handles().Find<ProdtestBlock>(handle);
    return block != nullptr ? block->context.Run() : -1;
}

int ProdtestStop(void* handle)
{
    ProdtestBlock* block = Handles().Find<ProdtestBlock>(handle);
    return block != nullptr ? block->context.Stop() : -1;
}

}  // namespace Joulemark
