// A statement kept prepared from one call to the next, for the statements a
// database runs once per row it is handed (a load's line records, say):
// prepared on first use, and again only when its text changes; reset after
// each use instead of finalized.
#pragma once

#include <sqlite3.h>

#include <string>

namespace WebDb {

class ReusedStatement {
public:
    ReusedStatement() = default;
    ~ReusedStatement() { Finalize(); }
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;

    // The statement of the text on the connection, prepared unless it is
    // already; SQLite's result of preparing it (SQLITE_OK when kept).
    int Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt*& statement);

    // Makes the statement ready for its next use and lets go of the values
    // bound to it; SQLite's result of the reset, which repeats a failed
    // step's.
    int Reset();

    // Finalizes the statement; the next Prepare prepares it again. Done before
    // the connection closes.
    void Finalize();

private:
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
};

}  // namespace WebDb
