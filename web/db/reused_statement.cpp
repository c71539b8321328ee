#include "reused_statement.h"

namespace WebDb {

int ReusedStatement::Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt*& statement)
{
    if (statement_ == nullptr || sql != sql_) {
        Finalize();
        const int result = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
        if (result != SQLITE_OK) {
            statement = nullptr;
            return result;
        }
        sql_ = sql;
    }
    statement = statement_;
    return SQLITE_OK;
}

int ReusedStatement::Reset()
{
    if (statement_ == nullptr) {
        return SQLITE_OK;
    }
    const int result = sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return result;
}

void ReusedStatement::Finalize()
{
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    sql_.clear();
}

}  // namespace WebDb
