#pragma once
// Opening of the program database, db/tamsilk.db: the page-codec key, the connection pragmas and
// the schema brought up to date (tables and indexes created when missing, tables of earlier
// versions dropped, columns they lacked added, option keys they stored cut short moved, and on the
// first creation of global_option the node-wide options moved out of the per-account options).
// Runs once per process on the start-up thread, before any other thread uses the database; it
// takes no data-access lock. Notices of the migration are appended to pdb.startupNotices. Last, the
// database's checkpointer opens its own connection with the same passphrase (started later, with the
// engine writer).

#include <string>

class ProgramDatabase;
class CppSQLite3DB;

// Opens with the installation's passphrase (db/database_passphrase.h, key file in the conf
// folder beside the db folder). Throws CppSQLite3Exception: SQLite's code and text when the file
// cannot be opened or read ("file is not a database" for a wrong passphrase), code 1000 when there
// is no passphrase. A failure leaves the steps already done in place and overwrites nothing.
void openBackendDatabase(ProgramDatabase& pdb, const std::string& path);
void openBackendDatabase(ProgramDatabase& pdb, const std::string& path, const std::string& passphrase);

// Whether the table (one of the program's own fixed names) has a column of exactly that name.
// A database error is reported ("[DB异常] sqliteColumnExists: ...") and reads as false.
bool sqliteColumnExists(CppSQLite3DB& db, const char* table, const char* column);

// Whether sqlite_master holds a table of that name (the name bound as a parameter).
bool sqliteTablePresent(CppSQLite3DB& db, const char* table);
