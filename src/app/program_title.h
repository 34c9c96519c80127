#pragma once
// How the program names itself to the user: the main frame's title, the about popup and the update
// prompts all write the name and the version the same way ("Kestrune v1.80").

#include <string>

// "v1.80" for 1.8: the version as the user reads it.
std::string programVersionText(double version);
// "Kestrune v1.80": the program's name and its own version.
std::u16string programTitle();
