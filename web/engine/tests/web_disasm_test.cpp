// The disassembler bridge through the installation's capstone_disasm_bridge.so
// (Debian's Capstone behind it): Thumb M-class and AArch64 encodings, whose
// mnemonics agree with llvm-mc-14's disassembly, the architectures and the
// failures of construction, and two disassemblers of one library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "web_disasm.h"

namespace {

const std::string kBase = QX_HOST_INSTALL_DIR "/wkb_base/";
const std::string kTreeWithoutIter = QX_DISASM_TREE_WITHOUT_ITER "/wkb_base/";

struct Decoded {
    bool ok = false;
    std::string mnemonic;
    std::string operands;
    bool jump = false;
};

Decoded Decode(const WebDisasm& disasm, const std::vector<std::uint8_t>& bytes, std::uint64_t address = 0x1000)
{
    const std::uint8_t* code = bytes.data();
    std::size_t size = bytes.size();
    Decoded decoded;
    decoded.ok = disasm.disasmIter(disasm.handle, &code, &size, &address, disasm.instruction);
    if (decoded.ok) {
        decoded.mnemonic = disasm.instruction->mnemonic;
        decoded.operands = disasm.instruction->op_str;
        const cs_detail* const detail = disasm.instruction->detail;
        for (std::uint8_t i = 0; detail != nullptr && i < detail->groups_count; ++i) {
            decoded.jump = decoded.jump || detail->groups[i] == CS_GRP_JUMP;
        }
    }
    return decoded;
}

// llvm-mc-14's mnemonic of each instruction of the bytes.
std::vector<std::string> LlvmMnemonics(const std::string& triple, const std::vector<std::uint8_t>& bytes)
{
    std::string input;
    for (const std::uint8_t byte : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02x ", byte);
        input += text;
    }
    const std::string command = "echo '" + input + "' | llvm-mc-14 --disassemble -triple=" + triple + " 2>&1";
    std::vector<std::string> mnemonics;
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return mnemonics;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream words(line);
        std::string first;
        if (words >> first && first != ".text") {
            mnemonics.push_back(first);
        }
    }
    ::pclose(pipe);
    return mnemonics;
}

TEST(WebDisasmTest, DecodesThumbAndAArch64AsLlvmMcDoes)
{
    const struct {
        const char* architecture;
        const char* triple;
        std::vector<std::uint8_t> bytes;
        const char* mnemonic;
        const char* operands;
        bool jump;
    } rows[] = {
        {"Armv8m", "thumbv8m.main", {0x00, 0xBF}, "nop", "", false},
        {"Armv8m", "thumbv8m.main", {0x70, 0x47}, "bx", "lr", true},
        {"Armv8m", "thumbv8m.main", {0x80, 0xB5}, "push", "{r7, lr}", false},
        {"Armv8a", "aarch64", {0xC0, 0x03, 0x5F, 0xD6}, "ret", "", false},
        {"Armv8a", "aarch64", {0x20, 0x04, 0x00, 0x91}, "add", "x0, x1, #1", false},
    };
    WebDisasm thumb(kBase, "Armv8m");
    WebDisasm arm64(kBase, "Armv8a");
    for (const auto& row : rows) {
        const WebDisasm& disasm = std::string(row.architecture) == "Armv8m" ? thumb : arm64;
        const Decoded decoded = Decode(disasm, row.bytes);
        ASSERT_TRUE(decoded.ok) << row.mnemonic;
        EXPECT_EQ(decoded.mnemonic, row.mnemonic);
        EXPECT_EQ(decoded.operands, row.operands) << row.mnemonic;
        EXPECT_EQ(decoded.jump, row.jump) << row.mnemonic;
        EXPECT_EQ(LlvmMnemonics(row.triple, row.bytes), std::vector<std::string>{row.mnemonic});
    }
}

TEST(WebDisasmTest, ConstructionFailuresAreThrownWithTheirTexts)
{
    const auto failure = [](const std::string& base, const std::string& architecture) -> std::string {
        try {
            WebDisasm disasm(base, architecture);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "constructed";
    };
    EXPECT_EQ(failure(kBase, "armv8m"), "Unknown architecture: armv8m");
    EXPECT_EQ(failure(kBase, "Armv7m"), "Unknown architecture: Armv7m");
    EXPECT_EQ(failure("/nonexistent/", "Armv8m"),
              "Unable to load capstone library: /nonexistent/probe/tpi/capstone_disasm_bridge.so");
    EXPECT_EQ(failure(kTreeWithoutIter, "Armv8m"), "Failed to load functions from capstone library");
    // The bridge of the main tree still works afterwards.
    EXPECT_EQ(failure(kBase, "Armv8m"), "constructed");
}

TEST(WebDisasmTest, OneDisassemblerGoesAndTheOtherStillDecodes)
{
    auto first = std::make_unique<WebDisasm>(kBase, "Armv8a");
    WebDisasm second(kBase, "Armv8a");
    EXPECT_EQ(Decode(*first, {0xC0, 0x03, 0x5F, 0xD6}).mnemonic, "ret");
    first.reset();
    EXPECT_EQ(Decode(second, {0xC0, 0x03, 0x5F, 0xD6}).mnemonic, "ret");
}

}  // namespace
