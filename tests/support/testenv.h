// Test environment: where the sources and a scratch folder are, in the form
// the program under test uses for paths (Z:\... under Wine, /... natively).
#pragma once
#include <string>
#include <vector>

// Path of a file below the source tree, e.g. TESTsourcePath("tests/core/data/a.txt").
std::string TESTsourcePath(const std::string &rel);

// Path of a file below the build tree, e.g. TESTbinaryPath("tests/screenshots").
std::string TESTbinaryPath(const std::string &rel);

// A new empty scratch folder for one test (removed and made again on each call
// with the same name).
std::string TESTscratchDir(const std::string &name);

// A scratch file name for a fuzz target that writes its input for every run:
// in the memory-backed folder /dev/shm when there is one (else in the scratch
// root), unique to the process so two copies of a target never share it, and
// removed when the program exits.
std::string TESTfastScratchFile(const std::string &name);

// Joins a folder and a name with the system's separator.
std::string TESTjoin(const std::string &dir, const std::string &name);

// Writes bytes to a file; true on success.
bool TESTwriteFile(const std::string &path, const std::string &bytes);

// Reads a whole file; empty when it cannot be read.
std::string TESTreadFile(const std::string &path);

// The folder of the running test program (where the build puts its programs).
std::string TESTprogramDir();

// True when the test runs in the win64 build.
bool TESTisWin64();

// What a command line run by the shell writes to its standard output (a peer
// tool's answer, say), and in *status its exit status as pclose gives it, -1
// when it could not be started.
std::string TESTcommandOutput(const std::string &command, int *status = nullptr);
// The same output as lines, without their line ends (LF or CR LF).
std::vector<std::string> TESTcommandLines(const std::string &command, int *status = nullptr);
