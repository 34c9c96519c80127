#pragma once
// The stored format of the program database: its 36 tables, with every column in order, and its
// indexes. Names, declared types, defaults, keys and column order are part of the file format
// (rows are read by column position), so each definition is written here once and used by the
// opening and migration code and by the tests.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

enum class TableCreation {
    IfNotExists,         // created with "CREATE TABLE IF NOT EXISTS"
    AfterPresenceCheck,  // created with "CREATE TABLE" once a look at sqlite_master found it missing
};

struct TableDefinition {
    const char* name;
    TableCreation creation;
    const char* columns;  // the text between the parentheses of the definition
    int columnCount;
};

struct IndexDefinition {
    const char* name;
    const char* table;
    bool unique;
    const char* columns;  // the indexed columns, comma separated
};

inline constexpr std::size_t kProgramTableCount = 36;

// The tables in the order in which the opening creates them.
std::span<const TableDefinition> programTables();
std::span<const IndexDefinition> programIndexes();

// Null when the name is not one of the program's tables or indexes.
const TableDefinition* findProgramTable(std::string_view name);
const IndexDefinition* findProgramIndex(std::string_view name);

// The creation statements: "CREATE TABLE [IF NOT EXISTS] <name> (<columns>);" as the table's
// creation form says, and "CREATE [UNIQUE] INDEX IF NOT EXISTS <name> ON <table> (<columns>);".
std::string createTableSql(const TableDefinition& table);
std::string createIndexSql(const IndexDefinition& index);
