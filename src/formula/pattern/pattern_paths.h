#pragma once
// Where pattern matching keeps its files: <root>/data/pattern for the libraries and
// <root>/data/pattern/btk for the tick stores. Product and contract codes become file names only when
// they hold letters and digits alone (at most 32), so no name leaves these folders.

#include <cstdio>
#include <string>

namespace tillerbay {

inline constexpr std::size_t kPatternCodeMaxChars = 32;

// Letters and digits only, 1 to 32 of them.
bool isPatternCode(const std::string& code) noexcept;
// The code in lower case.
std::string lowerPatternCode(const std::string& code);

// "<root>/data/pattern"; the root is the program's working root unless a test set another.
std::string patternDataDir();
void setPatternDataRoot(const std::string& root);

// How a file of pattern matching is opened: the build tasks write (a missing file is made, one that
// does not match is moved to "<path>.bak" and made anew); queries and statistics only read and create
// nothing.
enum class PatternFileMode { ReadWrite, ReadOnly };

// Moves a file that does not match aside to "<path>.bak" (replacing an older backup). False when it
// could not be moved; the file is then left as it was.
bool moveAsideToBackup(std::FILE*& file, const std::string& path);

// The offset just past the last whole record of a file of fixed-size records after a header.
long wholeRecordsEnd(std::FILE* file, std::size_t headerBytes, std::size_t recordBytes);

}  // namespace tillerbay
