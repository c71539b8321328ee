/*
 * Delivers the words of a captured trace buffer from target memory or from a remote peer over a
 * socket. The constructor picks the source: an IPv4 address means a peer, a number gives the
 * memory range directly, and zero for both address and size means that the settings file and
 * tables in target memory describe the buffer. A remote buffer is fetched whole by
 * GetSamplesCount, which Disable also calls, and kept until Enable or Reset drops it. ReadBuffer
 * just copies that fetched buffer, so a count must come first, whereas target memory is read on
 * the spot.
 */
#include "mem_etb_module.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "device_numbers.h"
#include "id_layouts.h"
#include "onchip_log.h"
#include "uEnvironment.h"
#include "uSocket.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using QX_KEL::uSocket;

constexpr uint32_t kStatusComplete = 4;
constexpr uint32_t kStatusCompleteAndFull = 5;
// The most words one target read asks for; longer reads are split in ReadTargetMemory.
constexpr uint32_t kWordsPerTransfer = 128;
constexpr uint32_t kBytesPerWord = 4;
constexpr std::size_t kRemoteIdLength = 7;
constexpr uint32_t kMaxReceived = 0x80000000u;
constexpr uint16_t kWordAddressedPage = 1;
constexpr const char* kSettingsFolderVariable = "QX_TRACE_SETTINGS_DIR";
constexpr const char* kSettingsFile = "lumenToolsLibImport.ini";
constexpr const char* kSocketReadFailure = "ETB receiver: Socket error on read";

// The addresses of the target's buffer description, by settings key.
struct BufferDescription {
    uint32_t sysEtbIndex = 0;
    uint32_t startTable = 0;
    uint32_t sizeTable = 0;
    uint32_t dataStartTable = 0;
};

// The member pointer lets one loop fill whichever field belongs to the key found.
struct SettingsKey {
    const char* key;
    uint32_t BufferDescription::*address;
};

// In the order they are tried: the first key a line holds is the line's.
constexpr SettingsKey kSettingsKeys[] = {
    {"tbufLib_sys_etb_index", &BufferDescription::sysEtbIndex},
    {"tbufLib_buffer_start_addr", &BufferDescription::startTable},
    {"tbufLib_buffer_size", &BufferDescription::sizeTable},
    {"tbufLib_buffer_data_start", &BufferDescription::dataStartTable},
};

// A number with the C prefixes ("0x" hexadecimal, "0" octal); texts that
// hold none read as 0.
uint32_t NumberOf(const char* text)
{
    // "0x100" gives 256, "010" gives 8 and "auto" gives 0, so "auto" and a plain 0 mean the same
    // to the constructor.
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : 0;
}

// Four decimal numbers below 256 separated by dots, and nothing else.
bool IsIpv4Address(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    unsigned parts[4] = {};
    char after = 0;
    const int matched = std::sscanf(text, "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &after);
    return matched == 4 && std::all_of(std::begin(parts), std::end(parts), [](unsigned part) { return part < 256; }) &&
           std::strspn(text, "0123456789.") == std::strlen(text);
}

// The description of the buffers in the settings file; nothing when the
// file cannot be opened.
std::optional<BufferDescription> ReadSettingsFile()
{
    const char* folder = QX_KEL::uEnvironment::GetVariable(kSettingsFolderVariable);
    if (*folder == '\0') {
        return std::nullopt;
    }
    std::string path = folder;
    QX_KEL::uEnvironment::AppendPath(path, kSettingsFile);
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    // A key that the file lacks leaves its address at 0.
    BufferDescription description;
    for (std::string line; std::getline(file, line);) {
        const std::string::size_type equals = line.find('=');
        for (const SettingsKey& setting : kSettingsKeys) {
            // The key may stand anywhere in the line. If several lines hold it, the last one with
            // an equals sign counts.
            if (line.find(setting.key) == std::string::npos) {
                continue;
            }
            if (equals != std::string::npos) {
                description.*setting.address = NumberOf(line.c_str() + equals + 1);
            }
            break;
        }
    }
    return description;
}

uint32_t LittleEndianWord(const uint8_t* bytes)
{
    // Built by shifts, so the result does not depend on the host's byte order: the bytes 10 02 00
    // 00 (hex) give 0x210.
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Receives until size bytes have arrived or a receive fails (a timeout
// included); the bytes that arrived.
uint32_t ReceiveWhole(uSocket& socket, uint8_t* data, uint32_t size)
{
    uint32_t arrived = 0;
    while (arrived < size) {
        uint32_t count = 0;
        // A receive may deliver fewer bytes than asked, so each call continues at the offset
        // reached so far.
        if (socket.Receive(data, size - arrived, arrived, count) != uSocket::kSuccess) {
            break;
        }
        arrived += count;
    }
    return arrived;
}

// Sends the whole text; whether it went.
bool SendWhole(uSocket& socket, const char* text, uint32_t length)
{
    uint32_t sent = 0;
    // Covers partial sends. An empty text counts as sent without touching the socket.
    while (sent < length) {
        uint32_t count = 0;
        if (socket.Send(text, length - sent, sent, count) != uSocket::kSuccess) {
            return false;
        }
        sent += count;
    }
    return true;
}

}  // namespace

MemETBModule::MemETBModule(const char* address, const char* size, int port, uint32_t remoteLimit,
                           std::chrono::milliseconds receiveTimeout)
    : port_(port), remoteLimit_(remoteLimit), receiveTimeout_(receiveTimeout)
{
    if (size != nullptr) {
        // The size text has two meanings: with an IPv4 address it is the id sent to the peer,
        // otherwise it is the buffer size in bytes.
        remoteId_ = size;
    }
    uint32_t numericAddress = 0;
    if (IsIpv4Address(address)) {
        remoteAddress_ = address;
    } else {
        numericAddress = NumberOf(address);
        size_ = NumberOf(size);
    }
    startAddress_ = numericAddress;
    // Equal start and data start mean a buffer that has not wrapped.
    dataStartAddress_ = numericAddress;
    // An address and size from the options give the buffer's words directly.
    wordCount_ = size_ / kBytesPerWord;
    // One nonzero number is enough for the direct mode; the settings are used when both are 0.
    useSettings_ = numericAddress == 0 && size_ == 0;
}

MemETBModule::~MemETBModule() = default;

void MemETBModule::Enable()
{
    enabled_ = true;
    // Drops the previous capture, so that it cannot be read as the result of the new one.
    remoteBuffer_.reset();
}

void MemETBModule::Disable()
{
    enabled_ = false;
    uint32_t count = 0;
    // Called for its effect: it fetches the remote buffer or reads the buffer description now that
    // capture has ended. The count is discarded. It may throw, and by then the module is already
    // marked disabled.
    GetSamplesCount(count);
}

void MemETBModule::IsETBEnable(bool& enabled)
{
    enabled = enabled_;
}

void MemETBModule::Reset()
{
    // Addresses and counts stay. A remote read throws after this until GetSamplesCount has fetched
    // the buffer again.
    remoteBuffer_.reset();
}

void MemETBModule::ReadStatus(uint32_t& status)
{
    // Reads 0 while capture is enabled. The wrapped flag is updated by ReadBuffer in settings
    // mode, so it describes the last such read.
    status = enabled_ ? 0 : wrapped_ ? kStatusCompleteAndFull : kStatusComplete;
}

void MemETBModule::GetDepth(uint32_t& depth)
{
    depth = wordCount_;
}

void MemETBModule::GetSamplesCount(uint32_t& count)
{
    if (!remoteAddress_.empty()) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: reading memory from remote receiver %s",
                        remoteAddress_.c_str());
        // Each call opens a new connection and fetches the buffer again.
        if (!ReadRemoteBuffer()) {
            ThrowOnchipError(nullptr, "Unable to read the trace buffer from remote connection.");
        }
    }
    // In settings mode with an adapter this can replace the word count of the remote fetch, which
    // is why ReadBuffer also limits its copy to the size of the received buffer.
    ExtractLumenToolsLibParameters();
    count = wordCount_;
}

// The exchange is: send the id, receive the total size as a 4-byte little-endian number, then
// receive chunks, each led by its length in the same form.
bool MemETBModule::ReadRemoteBuffer()
{
    if (remoteAddress_.empty()) {
        return true;
    }
    uSocket socket;
    socket.SetReceiveTimeout(static_cast<uint32_t>(receiveTimeout_.count()));
    if (socket.Connect(remoteAddress_.c_str(), static_cast<uint32_t>(port_)) != uSocket::kSuccess) {
        return false;
    }
    // At most seven characters go out, without a terminator; a shorter id is sent at its own
    // length.
    const std::string id = remoteId_.substr(0, kRemoteIdLength);
    uint8_t totalBytes[kBytesPerWord] = {};
    if (!SendWhole(socket, id.data(), static_cast<uint32_t>(id.size())) ||
        ReceiveWhole(socket, totalBytes, kBytesPerWord) != kBytesPerWord) {
        // A peer that does not answer within the receive timeout ends here.
        LogOnchipRecord(1, uLogger::kError, "%s", kSocketReadFailure);
        return false;
    }
    const uint32_t size = LittleEndianWord(totalBytes);
    // An announced total of 0 is a success and leaves the stored buffer and the word count as they
    // were.
    if (size == 0) {
        return true;
    }
    // Checked before the vector is allocated, so the announced size cannot ask for more memory
    // than the limit allows.
    if (size > remoteLimit_) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Remote buffer of %u bytes is above the limit of %u bytes.",
                        size, remoteLimit_);
        return false;
    }
    // Received as bytes into the words, which are then put in host order in
    // place.
    std::vector<uint32_t> words((size + kBytesPerWord - 1) / kBytesPerWord);
    // The vector's size is rounded up to whole words: 10 bytes get 3 words, which leaves room for
    // the odd bytes at the end.
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(words.data());
    uint32_t received = 0;
    while (received < size && received < kMaxReceived) {
        uint8_t lengthBytes[kBytesPerWord] = {};
        if (ReceiveWhole(socket, lengthBytes, kBytesPerWord) != kBytesPerWord) {
            LogOnchipRecord(1, uLogger::kError, "%s", kSocketReadFailure);
            break;
        }
        // Never beyond the space left; the chunk's bytes past the total are
        // not read.
        const uint32_t chunk = std::min(LittleEndianWord(lengthBytes), size - received);
        const uint32_t arrived = ReceiveWhole(socket, bytes + received, chunk);
        received += arrived;
        if (arrived < chunk) {
            LogOnchipRecord(1, uLogger::kError, "%s", kSocketReadFailure);
            break;
        }
    }
    // Only whole words that arrived count: a transfer cut short delivers
    // what came, not the announced total padded out.
    wordCount_ = received / kBytesPerWord;
    for (uint32_t word = 0; word < wordCount_; ++word) {
        // Works in place because each word is made from its own four bytes before they are
        // overwritten. Of 10 bytes received, 2 words are kept and the last 2 bytes dropped.
        words[word] = LittleEndianWord(bytes + kBytesPerWord * word);
    }
    words.resize(wordCount_);
    remoteBuffer_ = std::move(words);
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Read %d bytes buffer from socket", static_cast<int>(received));
    return true;
}

// Follows the adapter pointer unchecked; both callers make sure that it is set. Without device
// information the CPU counts as byte-addressed.
bool MemETBModule::IsWordAddressed()
{
    Lumen::ProcessorInfo* description = nullptr;
    adapter_->GetDeviceInfo(&description);
    if (description == nullptr) {
        LogOnchipRecord(1, uLogger::kError,
                        "ETB receiver: ExtractLumenToolsLibParameters failed to get target information");
        return false;
    }
    const uint32_t idWord = description->GetId();
    return QX_KEL::ProcessorId::kFamily.Get(idWord) == EvxTrace::CPU_FAMILY_ARM &&
           QX_KEL::ProcessorId::kSubfamily.Get(idWord) == EvxTrace::CPU_SUBFAMILY_SYSTRACE;
}

// Sets how many memory units the adapter must read for one 32-bit word: 1 on a word-addressed CPU,
// 4 otherwise. The page is changed only in the word-addressed case.
void MemETBModule::UseAddressing(bool wordAddressed)
{
    if (wordAddressed) {
        page_ = kWordAddressedPage;
        unitsPerWord_ = 1;
    } else {
        unitsPerWord_ = kBytesPerWord;
    }
}

void MemETBModule::ExtractLumenToolsLibParameters()
{
    // Direct addresses are left alone, and without an adapter the earlier values stay.
    if (!useSettings_ || adapter_ == nullptr) {
        return;
    }
    const bool wordAddressed = IsWordAddressed();
    uint32_t coreIndex = 0;
    const uint32_t coreRegister = GetRegisterId("DNUM");
    if (coreRegister == kInvalidRegisterId || adapter_->ReadRegister(coreRegister, &coreIndex) != 0) {
        // A CPU without the register, or a failed read of it, uses the first entry of each table.
        coreIndex = 0;
    }
    const std::optional<BufferDescription> description = ReadSettingsFile();
    if (!description) {
        // Without a settings file the addresses and the word count remain as they were.
        return;
    }
    // Has to precede the symbol reads below, which depend on the page and the units per word.
    UseAddressing(wordAddressed);
    if (wordAddressed) {
        // A word-addressed CPU takes its table index from target memory in place of the register
        // value.
        coreIndex = ReadSymbolLocation(description->sysEtbIndex, 0);
    }
    // Each table holds one 32-bit entry per index, and the same index is used for start, size and
    // data start.
    startAddress_ = ReadSymbolLocation(description->startTable, coreIndex);
    size_ = ReadSymbolLocation(description->sizeTable, coreIndex);
    wordCount_ = size_ / kBytesPerWord;
    dataStartAddress_ = ReadSymbolLocation(description->dataStartTable, coreIndex);
}

uint32_t MemETBModule::ReadSymbolLocation(uint32_t address, uint32_t index)
{
    // Entries are 4 apart under both kinds of addressing: a table at 0x1000 with index 2 is read
    // at 0x1008.
    const uint32_t location = address + kBytesPerWord * index;
    uint32_t value = 0;
    if (adapter_ == nullptr || adapter_->ReadMemory(&value, location, unitsPerWord_, page_) != 0) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Unable to read 0x%x location automatically.", location);
        ThrowOnchipError(nullptr, "Unable to read sym location automatically");
    }
    return value;
}

int MemETBModule::ReadTargetMemory(uint32_t* destination, uint32_t units, uint32_t address)
{
    // That is 512 units on a byte-addressed CPU and 128 on a word-addressed one. The units passed
    // in must be a multiple of the units per word, which ReadTargetWords sees to.
    const uint32_t unitsPerTransfer = unitsPerWord_ * kWordsPerTransfer;
    int result = 0;
    while (units > 0) {
        const uint32_t transferUnits = std::min(units, unitsPerTransfer);
        const uint32_t words = transferUnits / unitsPerWord_;
        result = adapter_ != nullptr ? adapter_->ReadMemory(destination, address, transferUnits, page_) : -1;
        if (result != 0) {
            LogOnchipRecord(1, uLogger::kError, "ETB receiver: Unable to read memory =0x%x  size=%d.", address,
                            static_cast<int>(words));
            break;
        }
        destination += words;
        // The address moves 4 per word under both kinds of addressing. On a byte-addressed CPU,
        // 300 words are 1200 units, read as 512, 512 and 176 at offsets 0, 0x200 and 0x400.
        address += kBytesPerWord * words;
        units -= transferUnits;
    }
    return result;
}

void MemETBModule::ReadTargetWords(uint32_t* destination, uint32_t words, uint32_t address)
{
    if (ReadTargetMemory(destination, words * unitsPerWord_, address) != 0) {
        ThrowOnchipError(nullptr, "Unable to read memory mapped ETB buffer");
    }
}

void MemETBModule::ReadBuffer(uint32_t* destination, uint32_t count, uint32_t& returned)
{
    // Set before anything can throw, so a failed read reports no words.
    returned = 0;
    if (destination == nullptr) {
        return;
    }
    if (!remoteAddress_.empty()) {
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: reading memory from remote receiver %s",
                        remoteAddress_.c_str());
        if (!remoteBuffer_) {
            // The buffer is not fetched here; it has to be there from an earlier GetSamplesCount
            // or Disable.
            ThrowOnchipError(nullptr, "Unable to open socket to read trace buffer");
        }
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: succs in reading remote trace buffer");
        // The settings may describe a larger buffer than the one received.
        const uint32_t m = std::min({wordCount_, count, static_cast<uint32_t>(remoteBuffer_->size())});
        std::copy_n(remoteBuffer_->begin(), m, destination);
        returned = m;
        return;
    }
    if (!useSettings_) {
        // In direct mode ExtractLumenToolsLibParameters does nothing, so the addressing is set
        // here. Without an adapter, a read of at least one word ends in the exception of
        // ReadTargetWords.
        UseAddressing(adapter_ != nullptr && IsWordAddressed());
        const uint32_t m = std::min(wordCount_, count);
        LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Mem mapped read memory = 0x%x  size=%d.", startAddress_,
                        static_cast<int>(m));
        ReadTargetWords(destination, m, startAddress_);
        returned = m;
        return;
    }
    // Reads the description again, so the wrap decision below rests on the target's current data
    // start.
    ExtractLumenToolsLibParameters();
    LogOnchipRecord(1, uLogger::kMessage, "ETB receiver: Trying to load TbufLib parameters for ETB import...");
    if (startAddress_ == dataStartAddress_) {
        wrapped_ = false;
        const uint32_t m = std::min(wordCount_, count);
        ReadTargetWords(destination, m, startAddress_);
        returned = m;
        return;
    }
    // Wrapped: the oldest word is at the data start, which must lie inside
    // the buffer (addresses count 4 bytes a word on every CPU).
    const uint32_t oldestWord = (dataStartAddress_ - startAddress_) / kBytesPerWord;
    // The address comparison is needed because the unsigned difference above wraps round when the
    // data start lies below the start.
    if (dataStartAddress_ < startAddress_ || oldestWord >= wordCount_) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: Unable to read memory =0x%x  size=%d.", dataStartAddress_,
                        static_cast<int>(wordCount_));
        ThrowOnchipError(nullptr, "Unable to read memory mapped ETB buffer");
    }
    wrapped_ = true;
    // The first part runs from the oldest word to the end of the buffer, the second from the
    // buffer's start. With 1024 words and oldest word 192, first is 832; a count of 2000 gives
    // second 192, a count of 900 gives 68, and a count of 500 cuts first to 500 with no second
    // part.
    uint32_t first = wordCount_ - oldestWord;
    uint32_t second = 0;
    if (count >= wordCount_) {
        second = wordCount_ - first;
    } else if (count < first) {
        first = count;
    } else {
        second = count - first;
    }
    ReadTargetWords(destination, first, dataStartAddress_);
    // The part is empty only for a count of 0, and then destination[0] must not be read.
    if (first != 0) {
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: TbufLib based first word =0x%x", destination[0]);
    }
    if (second != 0) {
        // The words at the start of the buffer are the newer ones, so they follow the first part
        // and the result runs from oldest to newest.
        ReadTargetWords(destination + first, second, startAddress_);
        LogOnchipRecord(1, uLogger::kError, "ETB receiver: TbufLib based last word =0x%x",
                        destination[first + second - 1]);
    }
    returned = first + second;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
