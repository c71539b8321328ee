// A scripted stand-in for the probe data-server gateway, run by the gateway
// proxy's tests as "pyl_ecom_server 1 <port>". It listens on 127.0.0.1,
// serves one client and answers every request from the script named by
// FAKE_ECOM_SCRIPT, one statement a line:
//   reply <prefix> <body>  a request whose text after "$" begins with the
//                          prefix is answered "$" <body> "#00"; both are
//                          C-escaped texts without blanks ("\x20" for one).
//                          Matching lines answer in file order, the last one
//                          again and again.
//   version <n>            the version that "v" answers (default 1)
//   exit <code> [<port>]   exit with the code at once (only when listening
//                          on that port, when one is given)
//   split                  send the next reply in two writes, cut right
//                          after its "#"
// A request without a matching line is answered "$OK#00" ("v" with the
// version); "D" is answered and ends the program, as does a closed
// connection. Every request is appended, as hex, to FAKE_ECOM_LOG. SIGTERM
// is ignored, so that a proxy that sends "D" and then ends the program finds
// the request logged.
#include <csignal>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gdb_io.h"
#include "gdb_packet_buffer.h"

namespace {

using PYL_GDB_AGENT::GdbPacketBuffer;
using PYL_GDB_AGENT::GdbTcpipIo;

// The longest the fake waits for its client, so that it never outlives a
// test that failed to connect.
constexpr int kAcceptRounds = 100;
constexpr int32_t kAcceptRoundMs = 100;
constexpr int32_t kReadWaitMs = 10000;
constexpr int kExitInvalidArguments = -1;
constexpr int kExitPortTaken = -3;

struct Reply {
    std::string prefix;
    std::string body;
    bool used = false;
};

struct Script {
    std::vector<Reply> replies;
    uint32_t version = 1;
    bool split = false;
};

std::string Unescape(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        switch (kind) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case '0': bytes += '\0'; break;
        case 'x':
            if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            break;
        default: bytes += kind; break;
        }
    }
    return bytes;
}

// Reads the script; an exit statement for this port ends the program here.
Script ReadScript(int32_t port)
{
    Script script;
    const char* path = std::getenv("FAKE_ECOM_SCRIPT");
    std::ifstream file(path != nullptr ? path : "");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string statement;
        words >> statement;
        if (statement == "reply") {
            Reply reply;
            words >> reply.prefix >> reply.body;
            reply.prefix = Unescape(reply.prefix);
            reply.body = Unescape(reply.body);
            script.replies.push_back(reply);
        } else if (statement == "version") {
            words >> script.version;
        } else if (statement == "exit") {
            int code = 0;
            int32_t onPort = -1;
            words >> code >> onPort;
            if (onPort < 0 || onPort == port) {
                std::exit(code);
            }
        } else if (statement == "split") {
            script.split = true;
        }
    }
    return script;
}

void LogRequest(const std::string& request)
{
    const char* path = std::getenv("FAKE_ECOM_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ofstream log(path, std::ios::app);
    for (unsigned char byte : request) {
        log << PYL_GDB_AGENT::HexDigit(byte >> 4) << PYL_GDB_AGENT::HexDigit(byte & 0x0F);
    }
    log << '\n';
}

std::string BodyFor(Script& script, const std::string& text)
{
    Reply* chosen = nullptr;
    for (Reply& reply : script.replies) {
        if (text.compare(0, reply.prefix.size(), reply.prefix) == 0) {
            chosen = &reply;
            if (!reply.used) {
                break;
            }
        }
    }
    if (chosen != nullptr) {
        chosen->used = true;
        return chosen->body;
    }
    if (!text.empty() && text[0] == 'v') {
        std::string body = "OK";
        for (int shift = 0; shift < 32; shift += 8) {
            body += static_cast<char>((script.version >> shift) & 0xFF);
        }
        return body;
    }
    return "OK";
}

bool SendBytes(GdbTcpipIo& io, const std::string& bytes)
{
    GdbPacketBuffer out(static_cast<uint32_t>(bytes.size()) + 1);
    for (char byte : bytes) {
        out.PutChar(static_cast<uint8_t>(byte));
    }
    return out.Send(io) == PYL_GDB_AGENT::kGdbIoOk;
}

bool SendReply(GdbTcpipIo& io, Script& script, const std::string& reply)
{
    if (!script.split) {
        return SendBytes(io, reply);
    }
    script.split = false;
    const std::size_t cut = reply.rfind('#') + 1;
    return SendBytes(io, reply.substr(0, cut)) && SendBytes(io, reply.substr(cut));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::string(argv[1]) != "1") {
        std::fprintf(stderr, "usage: pyl_ecom_server 1 <port>\n");
        return kExitInvalidArguments;
    }
    std::signal(SIGTERM, SIG_IGN);
    const int32_t port = static_cast<int32_t>(std::strtol(argv[2], nullptr, 0));
    Script script = ReadScript(port);

    GdbTcpipIo io(port);
    if (port <= 0 || io.Open() != PYL_GDB_AGENT::kGdbIoOk) {
        return kExitPortTaken;
    }
    for (int round = 0; round < kAcceptRounds && io.IsConnected() != PYL_GDB_AGENT::kGdbIoOk; ++round) {
        io.Accept(kAcceptRoundMs);
    }
    GdbPacketBuffer in(4096);
    uint32_t count = 0;
    while (io.IsConnected() == PYL_GDB_AGENT::kGdbIoOk) {
        uint32_t end = 0;
        uint8_t byte = 0;
        if (!in.HoldsWholePacket(&end)) {
            if (in.Receive(io, 4096, &count, kReadWaitMs) != PYL_GDB_AGENT::kGdbIoOk || count == 0) {
                break;
            }
            continue;
        }
        std::string request;
        for (uint32_t i = 0; i < end + 3; ++i) {
            in.PeekChar(i, &byte);
            request += static_cast<char>(byte);
        }
        in.Discard(end + 3);
        LogRequest(request);
        const std::size_t start = request.find('$');
        const std::string text = start == std::string::npos ? "" : request.substr(start + 1, request.size() - start - 4);
        if (!SendReply(io, script, "$" + BodyFor(script, text) + "#00") || text == "D") {
            break;
        }
    }
    io.Disconnect();
    io.Close();
    return 0;
}
