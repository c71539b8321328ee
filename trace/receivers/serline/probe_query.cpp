/*
 * Answers questions about a CPU's debug probe by scanning the board data file that ProbeCaps4
 * names for it. RunProbeQuery holds the library, the adapter and the open file and hands the file
 * to a search callback; the two search functions do only the text matching. Results travel through
 * what the callback captures, so a query that ends before the search leaves the caller's initial
 * value standing.
 */
#include "probe_query.h"

#include <cstring>
#include <exception>
#include <memory>

#include "channel_driver_internal.h"
#include "probe_caps4.h"
#include "receiver_internal.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

namespace {

using DriverInternal::Log;
using QX_KEL::uLogger;
using ReceiverInternal::kComponent;

constexpr const char* kSectionMark = "$ ";
// The longest section word and probe name that can match.
constexpr std::size_t kWordLimit = 31;

// The text after "$ " up to the next blank or line feed; empty for a line
// that is no section line.
std::string SectionWord(const char* line)
{
    if (!StartsWith(line, kSectionMark)) {
        return {};
    }
    // Skips the two characters of the mark: "$ product x" yields "product", and a mark followed
    // directly by a line feed yields an empty word.
    const char* word = line + 2;
    return std::string(word, std::strcspn(word, " \t\n"));
}

}  // namespace

uint32_t SearchProbeKind(std::FILE* boardFile, uint32_t kind)
{
    BoardLineReader lines(boardFile);
    while (kind == kProbeNeither) {
        const char* line = lines.Next();
        if (line == nullptr) {
            break;
        }
        // A section mark counts only in the first column, so comment lines, indented settings and
        // empty lines are passed over here.
        if (line[0] == '#' || IsBoardBlank(line[0]) || line[0] == '\n') {
            continue;
        }
        const std::string word = SectionWord(line);
        if (word.empty() || word.size() > kWordLimit) {
            continue;
        }
        if (word == "pylnxx") {
            kind = kProbeMidRange;
        } else if (word == "product") {
            const char* nameLine = nullptr;
            // Takes the next line whose text begins with "name", even past another section line.
            // The reader is shared, so the outer loop resumes after that line; a product of
            // another name leaves the kind open and the scan goes on.
            while ((nameLine = lines.Next()) != nullptr && !StartsWith(SkipBoardBlanks(nameLine), "name")) {
            }
            if (nameLine == nullptr) {
                break;
            }
            const std::string value = BoardSettingValue(nameLine);
            if (value.size() <= kWordLimit && value == "PYLL") {
                kind = kProbeLowCost;
            }
        }
    }
    return kind;
}

bool SearchBoardSetting(std::FILE* boardFile, const std::string& section, const std::string& key,
                        const std::string& value)
{
    BoardLineReader lines(boardFile);
    bool found = false;
    for (const char* line = lines.Next(); line != nullptr; line = lines.Next()) {
        if (!StartsWith(line, kSectionMark) || !StartsWith(line + 2, section)) {
            continue;
        }
        for (const char* setting = lines.Next(); setting != nullptr; setting = lines.Next()) {
            if (!IsBoardBlank(setting[0])) {
                continue;
            }
            const char* text = SkipBoardBlanks(setting);
            // The key must end right at the "=", while the value is compared as a prefix: for
            // "swd_debug" and "enabled", the text "swd_debug=enabled2" matches and
            // "swd_debug2=enabled" does not.
            if (StartsWith(text, key) && text[key.size()] == '=' && StartsWith(text + key.size() + 1, value)) {
                found = true;
                break;
            }
        }
    }
    return found;
}

void RunProbeQuery(const std::string& cpuName, const std::function<void(std::FILE*)>& search)
{
    // Declared before the adapter and the file so that it is released last, on the early returns
    // too. LoadDll runs outside the try block, so its exception reaches the caller.
    std::unique_ptr<QX_KEL::uDll> library;
    ReceiverInternal::LoadDll(kProbeCaps4Library, library);
    const auto create = library->GetFunction<CreateSetupAdapterFunction>(kCreateSetupAdapter);
    if (create == nullptr) {
        Log().PrintLine(uLogger::kError, "%s: Unable to find CreateSetupAdapter in %s", kComponent,
                        kProbeCaps4Library);
        return;
    }
    SetupAdapter* adapter = create();
    if (adapter == nullptr) {
        Log().PrintLine(uLogger::kError, "%s: CreateSetupAdapter returned null in %s", kComponent,
                        kProbeCaps4Library);
        return;
    }
    try {
        std::string error;
        if (!adapter->Initialize(error)) {
            Log().PrintLine(uLogger::kError, "%s: Unable to initialize %s : %s", kComponent, kProbeCaps4Library,
                            error.c_str());
        } else {
            std::string path;
            adapter->GetBoardFile(cpuName, path);
            // The file closes at the end of this block, before the adapter is destroyed; for a
            // null file the closer is not called.
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
            if (file) {
                search(file.get());
            }
        }
    } catch (...) {
        Log().PrintLine(uLogger::kError, "%s: exception using %s", kComponent, kProbeCaps4Library);
    }
    // Reached after a normal end and after a caught exception alike, while the library that made
    // the adapter is still held.
    const auto destroy = library->GetFunction<DestroySetupAdapterFunction>(kDestroySetupAdapter);
    if (destroy != nullptr) {
        destroy(adapter);
    }
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
