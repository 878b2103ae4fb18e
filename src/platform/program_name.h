#pragma once
// The program's name as a person can run it again, which starts every
// command the program prints for them to run (the seed note's, the gallery
// page's): the installed name where that runs this very program, else the
// path it was run by.

#include <string>
#include <string_view>

namespace ifs {

// The program's installed name.
inline constexpr std::string_view kProgramName = "ifs-search";

// `argv0` as given where it names no folder (the shell found it on PATH);
// `name` where the first program of that name on PATH is this one (the
// same file as `argv0`); else the absolute path of `argv0` against the
// current folder, as a shell word (ShellWord).
std::string ProgramAsRun(std::string_view argv0, std::string_view name = kProgramName);

// `text` as one word of a shell command: as it is when it holds only
// letters, digits and / . _ - + : = @ %, else in single quotes.
std::string ShellWord(std::string_view text);

}  // namespace ifs
