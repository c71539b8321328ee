#include "target_access.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using Qx::Kel::Lumen::AdapterExt64;
using Qx::Kel::Lumen::TargetAdapter;

namespace {

constexpr uint64_t kHighestLowAddress = 0xFFFFFFFF;
constexpr uint32_t kWordBytes = 4;

int32_t Recorded(int32_t* taerror, int32_t result)
{
    if (taerror != nullptr) {
        *taerror = result;
    }
    return result;
}

// Null without an adapter or without the face.
AdapterExt64* Ext64Of(TargetAdapter* adapter)
{
    return adapter != nullptr
               ? static_cast<AdapterExt64*>(adapter->GetInterface(Qx::Kel::Lumen::kAdapterExt64Interface))
               : nullptr;
}

uint32_t LowWord(uint64_t value)
{
    return static_cast<uint32_t>(value);
}

}  // namespace

TargetAccess_t::TargetAccess_t(TargetAdapter* adapter, uint8_t page) : page(page), taerror(0)
{
    for (TaMemAccess_t& accessor : mem) {
        accessor = {adapter, page, &taerror};
    }
    for (TaRegAccess_t& accessor : reg) {
        accessor = {adapter, &taerror};
    }
    for (TaMemAccess_t& accessor : block) {
        accessor = {adapter, page, &taerror};
    }
}

int32_t TaMemAccess_t::Read32(uint64_t address, uint32_t* value)
{
    if (adapter == nullptr || value == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    if (address <= kHighestLowAddress) {
        uint32_t word = 0;
        const int32_t result = adapter->ReadMemory(&word, static_cast<uint32_t>(address), kWordBytes, page);
        *value = word;
        return Recorded(taerror, result);
    }
    AdapterExt64* ext64 = Ext64Of(adapter);
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    // The 64-bit face is asked for two words; the first is the answer.
    uint64_t elements[2] = {0, 0};
    const int32_t result = ext64->ReadMemory64(elements, address, 2 * kWordBytes, page);
    *value = LowWord(elements[0]);
    return Recorded(taerror, result);
}

int32_t TaMemAccess_t::Write32(uint64_t address, const uint32_t* value)
{
    if (adapter == nullptr || value == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    if (address <= kHighestLowAddress) {
        const uint32_t word = *value;
        return Recorded(taerror, adapter->WriteMemory(&word, static_cast<uint32_t>(address), kWordBytes, page));
    }
    AdapterExt64* ext64 = Ext64Of(adapter);
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    const uint64_t elements[2] = {*value, 0};
    return Recorded(taerror, ext64->WriteMemory64(elements, address, kWordBytes, page));
}

int32_t TaMemAccess_t::Read64(uint64_t address, uint64_t* value)
{
    AdapterExt64* ext64 = value != nullptr ? Ext64Of(adapter) : nullptr;
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    uint64_t elements[2] = {0, 0};
    const int32_t result = ext64->ReadMemory64(elements, address, 2 * kWordBytes, page);
    *value = uint64_t{LowWord(elements[1])} << 32 | LowWord(elements[0]);
    return Recorded(taerror, result);
}

int32_t TaMemAccess_t::Write64(uint64_t address, uint64_t value)
{
    AdapterExt64* ext64 = Ext64Of(adapter);
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    const uint64_t elements[2] = {LowWord(value), value >> 32};
    return Recorded(taerror, ext64->WriteMemory64(elements, address, 2 * kWordBytes, page));
}

int32_t TaMemAccess_t::ReadBlock(uint64_t address, uint32_t* buffer, uint32_t length)
{
    if (adapter == nullptr || buffer == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    if (address <= kHighestLowAddress) {
        return Recorded(taerror, adapter->ReadMemory(buffer, static_cast<uint32_t>(address), length, page));
    }
    AdapterExt64* ext64 = Ext64Of(adapter);
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    // The 64-bit face fills one 64-bit element per word, twice the room of
    // the caller's words: read into elements of its own and keep their low
    // words.
    const std::size_t wordCount = (std::size_t{length} + kWordBytes - 1) / kWordBytes;
    std::unique_ptr<uint64_t[]> elements(new (std::nothrow) uint64_t[wordCount]());
    if (elements == nullptr) {
        return Recorded(taerror, kTaOutOfMemory);
    }
    const int32_t result = ext64->ReadMemory64(elements.get(), address, length, page);
    if (result == 0) {
        const std::size_t wholeWords = length / kWordBytes;
        std::transform(elements.get(), elements.get() + wholeWords, buffer, LowWord);
        // A length that ends in a part of a word fills only those bytes.
        if (const uint32_t partBytes = length % kWordBytes) {
            const uint32_t lastWord = LowWord(elements[wholeWords]);
            std::memcpy(buffer + wholeWords, &lastWord, partBytes);
        }
    }
    return Recorded(taerror, result);
}

int32_t TaRegAccess_t::Read32(const char* name, uint32_t* value)
{
    if (adapter == nullptr || name == nullptr || value == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    uint32_t id = 0;
    int32_t result = adapter->GetRegisterId(name, &id);
    if (result == 0) {
        result = adapter->ReadRegister(id, value);
    }
    return Recorded(taerror, result);
}

int32_t TaRegAccess_t::Write32(const char* name, const uint32_t* value)
{
    if (adapter == nullptr || name == nullptr || value == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    uint32_t id = 0;
    int32_t result = adapter->GetRegisterId(name, &id);
    if (result == 0) {
        result = adapter->WriteRegister(id, *value);
    }
    return Recorded(taerror, result);
}

int32_t TaRegAccess_t::Read64(const char* name, uint64_t* value)
{
    AdapterExt64* ext64 = name != nullptr && value != nullptr ? Ext64Of(adapter) : nullptr;
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    uint64_t id = 0;
    int32_t result = ext64->GetRegisterId64(name, &id);
    if (result == 0) {
        result = ext64->ReadRegister64(id, value);
    }
    return Recorded(taerror, result);
}

int32_t TaRegAccess_t::Write64(const char* name, uint64_t value)
{
    AdapterExt64* ext64 = name != nullptr ? Ext64Of(adapter) : nullptr;
    if (ext64 == nullptr) {
        return Recorded(taerror, kTaBadParameter);
    }
    uint64_t id = 0;
    int32_t result = ext64->GetRegisterId64(name, &id);
    if (result == 0) {
        result = ext64->WriteRegister64(id, value);
    }
    return Recorded(taerror, result);
}
