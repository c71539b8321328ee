// Test controls of the host-logger stand-in (README.md beside it).
//
// Records are kept in memory from QxLogSinkTest_Enable(true) until
// QxLogSinkTest_Enable(false); with QX_LOGSINK_FILE set, the logger is on
// from load and appends every record to that file as well. Safe from any
// thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/export.h"

struct QxLogSinkRecord {
    const void* context;
    int category;
    int level;
    int kind;
    // The finished text; valid until QxLogSinkTest_Clear.
    const char* text;
};

// Switches recording into memory on or off.
QX_EXPORT_C void QxLogSinkTest_Enable(bool enabled);
// How many records are held.
QX_EXPORT_C size_t QxLogSinkTest_RecordCount();
// Copies the record at the index (from 0, oldest first); false past the end.
QX_EXPORT_C bool QxLogSinkTest_Record(size_t index, QxLogSinkRecord* record);
// Forgets every record held.
QX_EXPORT_C void QxLogSinkTest_Clear();

namespace QxLogSinkTesting {

struct Record {
    const void* context = nullptr;
    int category = 0;
    int level = 0;
    int kind = 0;
    std::string text;
};

// A copy of every record held, oldest first.
inline std::vector<Record> Records()
{
    std::vector<Record> records;
    QxLogSinkRecord record;
    for (size_t index = 0; QxLogSinkTest_Record(index, &record); ++index) {
        records.push_back({record.context, record.category, record.level, record.kind, record.text});
    }
    return records;
}

// Records on for one scope, forgotten and off again after it.
class RecordingScope {
public:
    RecordingScope()
    {
        QxLogSinkTest_Clear();
        QxLogSinkTest_Enable(true);
    }
    ~RecordingScope()
    {
        QxLogSinkTest_Enable(false);
        QxLogSinkTest_Clear();
    }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;
};

}  // namespace QxLogSinkTesting
