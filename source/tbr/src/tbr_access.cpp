/*
 * Reaches the trace buffer router's registers through one table of offsets and names, and reads
 * its buffer out in trace order. Plain accessors pass a table row straight to ip_read32 or
 * ip_write32, while those for registers that exist only in memory go through two helpers that
 * answer locally when the record's base is 0. The buffer read is built on the plain accessors: it
 * takes size, pointers and status first, works out a start word and a count, then fetches word by
 * word or as one block.
 */
#include "tbr_access.h"

#include "access_trace.h"
#include "ip_access.h"
#include "ip_driver.h"
#include "ip_identity.h"
#include "ip_unit_steps.h"

namespace {

// Indexes into kRegisters, so the order here must match the table's rows: an entry moved in one
// place only sends accessors to another register's offset.
enum TbrRegister_t {
    kRamSz,
    kStat,
    kRamRDat,
    kRamRPtr,
    kRamWPtr,
    kTrgCnt,
    kCtrl,
    kOutLvl,
    kSiCtrl,
    kIdPeriod,
    kSeqCntl,
    kIrqStatus,
    kIrqEnableSet,
    kIrqEnableClr,
    kOpStat,
    kOpCtrl,
    kClaimSet,
    kClaimClr,
    kLockAcc,
    kDevType,
    kPeriphId0,
    kPeriphId1,
};

constexpr IpRegister_t kRegisters[] = {
    // offset  name
    {0x004, "RAMSZ"},
    {0x00C, "STAT"},
    {0x010, "RAMRDAT"},
    {0x014, "RAMRPTR"},
    {0x018, "RAMWPTR"},
    {0x01C, "TRGCNT"},
    {0x020, "CTRL"},
    {0x100, "OUTLVL"},
    {0x104, "SICTRL"},
    {0x108, "IDPERIOD"},
    {0x10C, "SEQCNTL"},
    {0x128, "IRQSTATUS"},
    {0x12C, "IRQENABLE_SET"},
    {0x130, "IRQENABLE_CLR"},
    {0x300, "OPSTAT"},
    {0x304, "OPCTRL"},
    {0xFA0, "CLAIMSET"},
    {0xFA4, "CLAIMCLR"},
    {0xFB0, "LOCKACC"},
    {0xFCC, "DEVTYPE"},
    {0xFE0, "PERIPHID0"},
    {0xFE4, "PERIPHID1"},
};
// Compares the count only, not the order, and relies on kPeriphId1 staying the last enumerator.
static_assert(sizeof kRegisters / sizeof kRegisters[0] == kPeriphId1 + 1, "one descriptor per register");

constexpr uint32_t kIrqStatusBoth = 3;
constexpr uint32_t kIrqEnableSetValue = 1;

// The router known by name shows its buffer as memory on the bundle's page:
// the word at pointer p at address 4p.
constexpr uint64_t kBytesPerWord = 4;
constexpr int kBlockReadAttempts = 3;

// A null record answers false and so goes on to ip_read32 or ip_write32 instead of being
// dereferenced here.
bool ByName(const IpTargetAccess_t* access)
{
    return access != nullptr && access->base == 0;
}

// A register that only the router in memory has: by name its read answers
// the value, without target traffic or trace line.
int MemoryOnlyRead(const IpLogSite_t& site, const IpTargetAccess_t* access, TbrRegister_t reg, uint32_t byName,
                   uint32_t* value)
{
    // With a null value there is nowhere to put the answer, so even by name the call goes on to
    // ip_read32 and takes its result.
    if (ByName(access) && value != nullptr) {
        *value = byName;
        return kIpOk;
    }
    return ip_read32(site, access, kRegisters[reg], value);
}

// By name the write is dropped and still answers kIpOk, so a caller can run the same sequence on
// both paths.
int MemoryOnlyWrite(const IpLogSite_t& site, const IpTargetAccess_t* access, TbrRegister_t reg, uint32_t value)
{
    return ByName(access) ? kIpOk : ip_write32(site, access, kRegisters[reg], value);
}

}  // namespace

// NAME only forms the function's name and REG alone picks the row, so a mismatched pair would
// still compile.
#define TBR_READ_ACCESSOR(NAME, REG)                                      \
    int TBR_READ_##NAME(const IpTargetAccess_t* access, uint32_t* value)  \
    {                                                                     \
        return ip_read32(IP_LOG_SITE, access, kRegisters[REG], value);    \
    }
#define TBR_WRITE_ACCESSOR(NAME, REG)                                     \
    int TBR_WRITE_##NAME(const IpTargetAccess_t* access, uint32_t value)  \
    {                                                                     \
        return ip_write32(IP_LOG_SITE, access, kRegisters[REG], value);   \
    }

TBR_READ_ACCESSOR(RAMSZ, kRamSz)
TBR_READ_ACCESSOR(STAT, kStat)
TBR_READ_ACCESSOR(RAMRDAT, kRamRDat)
TBR_READ_ACCESSOR(RAMRPTR, kRamRPtr)
TBR_WRITE_ACCESSOR(RAMRPTR, kRamRPtr)
TBR_READ_ACCESSOR(RAMWPTR, kRamWPtr)
TBR_WRITE_ACCESSOR(RAMWPTR, kRamWPtr)
TBR_WRITE_ACCESSOR(TRGCNT, kTrgCnt)
TBR_READ_ACCESSOR(CTRL, kCtrl)
TBR_WRITE_ACCESSOR(CTRL, kCtrl)
TBR_WRITE_ACCESSOR(OUTLVL, kOutLvl)
TBR_WRITE_ACCESSOR(IDPERIOD, kIdPeriod)
TBR_WRITE_ACCESSOR(SEQCNTL, kSeqCntl)
TBR_READ_ACCESSOR(OPSTAT, kOpStat)
TBR_READ_ACCESSOR(OPCTRL, kOpCtrl)
TBR_WRITE_ACCESSOR(OPCTRL, kOpCtrl)
TBR_READ_ACCESSOR(CLAIMSET, kClaimSet)
TBR_READ_ACCESSOR(CLAIMCLR, kClaimClr)
TBR_WRITE_ACCESSOR(CLAIMCLR, kClaimClr)

int TBR_READ_SICTRL(const IpTargetAccess_t* access, uint32_t* value)
{
    return MemoryOnlyRead(IP_LOG_SITE, access, kSiCtrl, 0, value);
}

int TBR_WRITE_IRQSTATUS(const IpTargetAccess_t* access)
{
    return MemoryOnlyWrite(IP_LOG_SITE, access, kIrqStatus, kIrqStatusBoth);
}

int TBR_WRITE_IRQENABLE_SET(const IpTargetAccess_t* access)
{
    return MemoryOnlyWrite(IP_LOG_SITE, access, kIrqEnableSet, kIrqEnableSetValue);
}

int TBR_WRITE_IRQENABLE_CLR(const IpTargetAccess_t* access, uint32_t value)
{
    return MemoryOnlyWrite(IP_LOG_SITE, access, kIrqEnableClr, value);
}

int TBR_WRITE_CLAIMSET(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kRegisters[kClaimSet], kCoreSightAllClaimTags);
}

int TBR_WRITE_LOCKACC(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kRegisters[kLockAcc], kCoreSightLockKey);
}

int TBR_READ_DEVTYPE(const IpTargetAccess_t* access, uint32_t* value)
{
    return MemoryOnlyRead(IP_LOG_SITE, access, kDevType, kTbrDevType, value);
}

int TBR_READ_PERIPHID0(const IpTargetAccess_t* access, uint32_t* value)
{
    // The part number is split as the ID registers hold it: its low byte here, the bits above in
    // PERIPHID1.
    return MemoryOnlyRead(IP_LOG_SITE, access, kPeriphId0, kTbrPartNumber & 0xFF, value);
}

int TBR_READ_PERIPHID1(const IpTargetAccess_t* access, uint32_t* value)
{
    return MemoryOnlyRead(IP_LOG_SITE, access, kPeriphId1, kTbrPartNumber >> 8, value);
}

// The buffer needs room for the smaller of maxWords and the words available; neither it nor
// wordsRead is checked for null here.
int TBR_READ_BUFFER(const IpTargetAccess_t* access, uint32_t maxWords, uint32_t* buffer, uint32_t* wordsRead)
{
    uint32_t ramsz = 0, w = 0, r = 0, stat = 0;
    int result = kIpOk;
    // The first failing read ends the chain and gives the result, before anything is written to
    // the router or the outputs.
    if ((result = TBR_READ_RAMSZ(access, &ramsz)) != kIpOk || (result = TBR_READ_RAMWPTR(access, &w)) != kIpOk ||
        (result = TBR_READ_RAMRPTR(access, &r)) != kIpOk || (result = TBR_READ_STAT(access, &stat)) != kIpOk) {
        return result;
    }
    const uint32_t size = TbrBufferWords(ramsz);
    // Equal pointers alone could mean an empty or a full buffer. This bit decides: clear gives 0
    // words, set gives the whole size.
    const bool wrapped = (stat & kTbrStatWrapped) != 0;
    // A wrapped buffer's oldest word is the one the router writes next.
    const uint32_t available = wrapped ? size : TbrWordsBetween(w, r, size);
    const uint32_t first = wrapped ? w : r;
    const uint32_t count = available < maxWords ? available : maxWords;
    // Reached for an empty buffer and for maxWords 0; RAMRPTR keeps its value.
    if (count == 0) {
        *wordsRead = 0;
        return kIpOk;
    }
    if (!ByName(access)) {
        // RAMRDAT takes no address, so the start word has to be set first; the loop then relies on
        // the router moving to the next word at each read.
        if ((result = TBR_WRITE_RAMRPTR(access, first)) != kIpOk) {
            return result;
        }
        for (uint32_t index = 0; index < count; ++index) {
            if ((result = TBR_READ_RAMRDAT(access, &buffer[index])) != kIpOk) {
                return result;
            }
        }
        *wordsRead = count;
        return kIpOk;
    }
    TargetAccess_t* bundle = access->access;
    // kBytesPerWord is 64 bits wide, so the product is too: word 100 lies at address 400. RAMRPTR
    // is not written on this path.
    const uint64_t address = first * kBytesPerWord;
    // Each attempt asks for the whole range again and leaves its own trace line, whether it
    // succeeds or not.
    for (int attempt = 0; attempt < kBlockReadAttempts; ++attempt) {
        // The bundle's block read counts bytes.
        const int32_t read = bundle->block[kTaReadBlock].ReadBlock(address, buffer, count * 4);
        // By-name lines carry no register name.
        TA_TRACE(ReadBuffer32, __func__, bundle, "", address, count);
        if (read == 0) {
            *wordsRead = count;
            return kIpOk;
        }
    }
    return kIpReadFailure;
}
