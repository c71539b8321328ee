/*
 * Runs a scenario in a child process with the platform log bound to a recorder, brings the records
 * back as text and rebuilds them in the parent. The text has one line a record with four fields,
 * so the escaping and the splitting here must stay exact inverses. LevelsAndMessages and
 * MessagesAt then reduce the rebuilt list to strings that are easy to compare.
 */
#include "arm_debug_testing/recording_logger.h"

#include <sstream>

#include "platform_log.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace ArmDebugTesting {

namespace {

// One record a line, its fields separated by tabs; line feeds, tabs and
// backslashes inside a field are escaped.
std::string Escaped(const std::string& field)
{
    std::string text;
    for (const char character : field) {
        switch (character) {
        // Escaped as well, or a field with a backslash followed by the letter n would come back as
        // a line feed.
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            text += character;
        }
    }
    return text;
}

// Undoes Escaped and splits in the same pass: a raw tab starts a new field, an escaped one is
// field text. It starts with one empty field, so n raw tabs give n + 1 fields and empty ones are
// kept.
std::vector<std::string> UnescapedFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (character == '\t') {
            fields.emplace_back();
        } else if (character == '\\' && index + 1 < line.size()) {
            const char escaped = line[++index];
            fields.back() += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        } else {
            // A backslash at the very end has nothing to escape and is kept as it is.
            fields.back() += character;
        }
    }
    return fields;
}

}  // namespace

void RecordingLogger::Log(uint32_t level, const char* file, int, const char* function, const char* message)
{
    // The texts are copied into the record, so the caller's pointers need not outlive the call.
    // Only message may be null.
    records.push_back({level, file, function, message != nullptr ? message : ""});
}

std::vector<LogRecord> RecordPlatformLog(int32_t mask, const std::function<void()>& scenario)
{
    QxTesting::TemporaryFolder folder;
    const std::string report = QxTesting::InChildProcess(folder, [&] {
        RecordingLogger recorder;
        platform_log_logger = &recorder;
        platform_log_mask = mask;
        // Set after the logger and the mask, and cleared before the logger, so that the flag is
        // not up without a logger behind it.
        platform_log_bound.store(true);
        scenario();
        platform_log_bound.store(false);
        platform_log_logger = nullptr;
        std::string text;
        for (const LogRecord& record : recorder.records) {
            text += std::to_string(record.level) + "\t" + Escaped(record.file) + "\t" + Escaped(record.function) +
                    "\t" + Escaped(record.message) + "\n";
        }
        return text;
    });
    std::vector<LogRecord> records;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> fields = UnescapedFields(line);
        // A line without exactly four fields is dropped before its level is converted.
        if (fields.size() == 4) {
            records.push_back({static_cast<uint32_t>(std::stoul(fields[0])), fields[1], fields[2], fields[3]});
        }
    }
    return records;
}

std::vector<std::string> LevelsAndMessages(const std::vector<LogRecord>& records)
{
    std::vector<std::string> lines;
    for (const LogRecord& record : records) {
        // Level 3 without a message gives "3 " with the trailing space.
        lines.push_back(std::to_string(record.level) + " " + record.message);
    }
    return lines;
}

std::vector<std::string> MessagesAt(const std::vector<LogRecord>& records, uint32_t level)
{
    std::vector<std::string> messages;
    for (const LogRecord& record : records) {
        if (record.level == level) {
            messages.push_back(record.message);
        }
    }
    return messages;
}

}  // namespace ArmDebugTesting
