// The bus-traffic monitor version 2 unit's own columns, in the order it
// registers them: row k takes the index first index + k.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Bwt2 {

struct ColumnRow {
    const char* name;
    const char* shortName;
    const char* description;
    std::uint32_t size;  // value bytes
};

// clang-format off
constexpr ColumnRow kColumns[] = {
    {"Byte Transactions", "Bytes", "Number of byte transactions recorded per sampling window.", 4},
    {"Matched", "Matched_", "Number of byte transactions recorded per sampling window that have matched filtering criteria.", 4},
    {"Avg. Length", "AvgLength", "Average tranaction length (Total transactions / total matched transactions)", 4},
    {"Tracked", "Tracked", "Total number of tracked transactions recorded per sampling window.", 4},
    {"Matched Transactions", "Matched", "Total number of matched transactions recorded per sampling window.", 4},
    {"Max Wait", "MaxWait", "Maximum wait", 2},
    {"Total Wait", "TotalWait", "Total wait", 4},
    {"Credit Wait", "CreditWait", "Credit wait", 4},
    {"Mode", "Mode_", "the value of the transaction address mode (0x0 - 0x3)", 1},
    {"Route ID", "RouteID", "route ID (0x0 - 0xFFF)", 2},
    {"DIR", "DIR_", "the direction of the transaction", 1},
    {"EXCL", "EXCL_", "the transaction is exclusive", 1},
    {"Byte Count", "ByteCount", "the byte count for the transaction (0x0 - 0x3FF)", 2},
    {"Priority", "Priority_", "the priority level of the transaction (0x0 - 0x7)", 1},
    {"LSIZE", "LSIZE_", "the line size wrap qualifier for the transaction (0x0 - 0x7)", 1},
    {"PRIV", "PRIV_", "the privilege level of the transaction (0x0 - 0x3)", 1},
    {"PRIVID", "PRIVID_", "the (secure) privilege ID of the transaction (0x0 - 0x0FF)", 1},
    {"DTYPE", "DTYPE_", "the data type of the transaction (0x0 - 0x3)", 1},
    {"RSEL", "RSEL_", "the region of the transaction (0x0 - 0xF)", 1},
    {"Interest", "Interest_", "interest bit qualifier of the transaction", 1},
    {"EMUDBG", "EMUDBG_", "transaction initiated by debug", 1},
    {"INNER", "INNER_", "transaction for inner cache domain (0x0 - 0x3)", 1},
    {"OUTER", "OUTER_", "transaction for outer cache domain (0x0 - 0x3)", 1},
    {"SDOMAIN", "SDOMAIN_", "the shareability domain of the transaction (0x0 - 0x3)", 1},
    {"QOS", "QOS_", "the QOS of the transaction (0x0 - 0x7)", 1},
    {"SECURE", "SECURE_", "the transaction is secure", 1},
    {"MEMTYPE", "MEMTYPE_", "the memory type of the transaction (0x0 - 0x3)", 1},
    {"OPCODE", "OPCODE_", "the opcode of the transaction (0x0 - 0x3F)", 1},
    {"CSBAND", "CSBAND_", "the CSIDEBAND bus (0x0 - 0xFF)", 1},
    {"FLUSH", "FLUSH_", "signal to slave ignore invalid transaction", 1},
    {"EPRIORITY", "EPRIORITY_", "the extended priority level of the transaction (0x0 - 0x7)", 1},
    {"Order ID", "ORDERID", "the extended initiator identifier used for ordering for a specific route ID (0x0 - 0xF)", 1},
    {"MSBAND", "MSBAND_", "the CMSIDEBAND bus mirrored sideband (0x0 - 0x3F)", 1},
    {"FWPASS", "FWPASS_", "firewall pass status (0x0 - 0x3)", 1},
    {"PABLE", "PABLE_", "the memory request can be pre-fetched", 1},
    {"Virtual ID", "VIRTID", "the virtual master ID for the transaction (0x0 - 0xFFF)", 2},
    {"ASEL", "ASEL_", "external address selection index (0x0 - 0xF)", 1},
    {"ATYPE", "ATYPE_", "the address type designation for the transaction (0x0 - 0x3)", 1},
    {"Channel ID", "CHANNELID", "the value of the Channel ID Bus (0x0 - 0xFFF)", 2},
    {"Raw BWT2 MSG", "RawBWT2", "Decoded STPV2 data.", 0},  // registered, never written
};
// clang-format on

constexpr std::uint32_t kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);
static_assert(kColumnCount == 40, "the unit registers 40 columns");

// Rows by role.
constexpr std::uint32_t kByteTransactions = 0;
constexpr std::uint32_t kMatched = 1;
constexpr std::uint32_t kAverageLength = 2;
constexpr std::uint32_t kTracked = 3;
constexpr std::uint32_t kMatchedTransactions = 4;
constexpr std::uint32_t kMaxWait = 5;
constexpr std::uint32_t kTotalWait = 6;
constexpr std::uint32_t kCreditWait = 7;

// A transaction's column: bits [shift, shift + width) of word `word`.
struct TransactionField {
    std::uint32_t column;
    std::uint8_t word;
    std::uint8_t shift;
    std::uint32_t mask;
};

// Columns 8 to 38 of a transaction, in order. Bit 19 of w3 and bits 12 to
// 31 of w5 are not shown.
constexpr TransactionField kTransactionFields[] = {
    {8, 1, 16, 0x3},     // Mode
    {9, 1, 18, 0xFFF},   // Route ID
    {10, 1, 30, 0x1},    // DIR
    {11, 1, 31, 0x1},    // EXCL
    {12, 2, 0, 0x3FF},   // Byte Count
    {13, 2, 10, 0x7},    // Priority
    {14, 2, 13, 0x7},    // LSIZE
    {15, 2, 16, 0x3},    // PRIV
    {16, 2, 18, 0xFF},   // PRIVID
    {17, 2, 26, 0x3},    // DTYPE
    {18, 2, 28, 0xF},    // RSEL
    {19, 3, 0, 0x1},     // Interest
    {20, 3, 1, 0x1},     // EMUDBG
    {21, 3, 2, 0x3},     // INNER
    {22, 3, 4, 0x3},     // OUTER
    {23, 3, 6, 0x3},     // SDOMAIN
    {24, 3, 8, 0x7},     // QOS
    {25, 3, 11, 0x1},    // SECURE
    {26, 3, 12, 0x3},    // MEMTYPE
    {27, 3, 14, 0x1F},   // OPCODE
    {28, 3, 20, 0xFF},   // CSBAND
    {29, 3, 28, 0x1},    // FLUSH
    {30, 3, 29, 0x7},    // EPRIORITY
    {31, 4, 0, 0xF},     // Order ID
    {32, 4, 4, 0x7F},    // MSBAND
    {33, 4, 11, 0x3},    // FWPASS
    {34, 4, 13, 0x1},    // PABLE
    {35, 4, 14, 0xFFF},  // Virtual ID
    {36, 4, 26, 0xF},    // ASEL
    {37, 4, 30, 0x3},    // ATYPE
    {38, 5, 0, 0xFFF},   // Channel ID
};

}  // namespace Bwt2
