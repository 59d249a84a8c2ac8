// The sysop's settings file: the settings every door entry of a BBS shares,
// one "NAME = VALUE" line each (NAME an option's long form without "--",
// one the option table lets stand there), blank lines and lines whose
// first character is '#' between them. It is the sysop's, so what it says
// is taken as the command line's options are, once it is read safely.
#pragma once
#include <string>
#include <utility>
#include <vector>

// Each variable the file sets and its value, in the file's order (the last
// of a name wins).
using SettingsValues = std::vector<std::pair<std::string, std::string>>;

// The largest settings file read: it is a few lines.
constexpr long SETTINGS_FILE_MAX = 65536;

// Reads the settings file `path` into `values`. `named`: the sysop named
// it, so that a missing file is a fault; otherwise a missing file is no
// settings at all, said by no one. Returns the first fault, or empty: a
// file that cannot be read (`label` and the path, then why), or the file,
// its line and what is wrong there (an unknown name, no value, a value the
// door does not take, a control character, which is never echoed). The
// lines after a faulty one are still read, so that the log is known where
// the fault is to be told.
std::string settings_read(const char* path, bool named, const char* label, SettingsValues* values);
