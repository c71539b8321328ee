// A statement prepared for one call and finalized when it goes out of scope,
// also when a step on the way failed. Binding and stepping answer the
// failure of any earlier step (the prepare's included), so a caller checks
// only the last result and then reads sqlite3_errmsg.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sql_literal.h"

namespace WebDb {

class OneOffStatement {
public:
    OneOffStatement(sqlite3* db, const std::string& sql)
    {
        result_ = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
        if (result_ == SQLITE_OK && statement_ == nullptr) {
            // Only blanks or a comment: nothing to run.
            result_ = SQLITE_MISUSE;
        }
    }
    ~OneOffStatement() { sqlite3_finalize(statement_); }
    OneOffStatement(const OneOffStatement&) = delete;
    OneOffStatement& operator=(const OneOffStatement&) = delete;

    int Bind(int index, std::int64_t value)
    {
        return Keep(result_ == SQLITE_OK ? sqlite3_bind_int64(statement_, index, value) : result_);
    }
    int Bind(int index, const std::string& text)
    {
        return Keep(result_ == SQLITE_OK ? sqlite3_bind_text(statement_, index, text.data(),
                                                             static_cast<int>(text.size()), SQLITE_STATIC)
                                         : result_);
    }
    int Bind(int index, std::string&& text) = delete;
    // The literals to index, index + 1, ... in order.
    int BindLiterals(int firstIndex, const std::vector<SqlLiteral>& literals)
    {
        for (const SqlLiteral& literal : literals) {
            if (result_ != SQLITE_OK) {
                break;
            }
            Keep(WebDb::Bind(statement_, firstIndex++, literal));
        }
        return result_;
    }
    // SQLITE_ROW or SQLITE_DONE, or the failure.
    int Step()
    {
        if (result_ != SQLITE_OK) {
            return result_;
        }
        const int step = sqlite3_step(statement_);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            result_ = step;
        }
        return step;
    }
    sqlite3_stmt* Get() const { return statement_; }

private:
    int Keep(int result)
    {
        result_ = result;
        return result;
    }

    sqlite3_stmt* statement_ = nullptr;
    int result_ = SQLITE_OK;
};

}  // namespace WebDb
