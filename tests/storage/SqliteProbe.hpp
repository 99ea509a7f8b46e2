/*
 * Gives tests their own connection to a database file, separate from the store under test, to run
 * statements or read back one value as text. SQLite errors become exceptions, so a mistyped
 * statement fails the test and does not pass unnoticed. The connection lives as long as the
 * object, and a transaction begun through Exec keeps its lock across calls.
 */
#pragma once
// Looks at a store file with plain SQLite, the way an outside tool would.

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace storage_test {

class SqliteProbe {
public:
    explicit SqliteProbe(const std::filesystem::path& file) {
        // The create flag lets a test build a database from nothing.
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + file.string());
        }
    }
    ~SqliteProbe() { sqlite3_close(db_); }
    SqliteProbe(const SqliteProbe&) = delete;
    SqliteProbe& operator=(const SqliteProbe&) = delete;

    void Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            // SQLite allocated the message, so it is copied and then freed before the throw leaves
            // the function.
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + text);
        }
    }

    // First column of the first row as text ("" when there is no row).
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        }
        std::string result;
        // The column pointer is null for an SQL NULL, so that reads as "" just like a missing row.
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        // Must come before the destructor runs, because sqlite3_close refuses to close a
        // connection with unfinished statements.
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace storage_test
