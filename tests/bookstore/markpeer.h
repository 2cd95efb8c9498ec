// OpenSP as the peer that reads the annotation and journal files we write:
// which texts it can carry, its ESIS values as text, and one parse.
#pragma once

#include <string>
#include <vector>

// True for texts every SGML system can carry (the default SGML declaration's
// characters, within its literal length).
bool peerCarries(const std::string &t);
// An ESIS value as text: "\n" is a record end, "\NNN" an octal character, "\\" a backslash.
std::string esisText(const std::string &v);
// The document type of annotation files, as a prolog to put before one.
std::string peerAnnotListDtd();
// Runs onsgmls on the DTD and the file in dir; false when onsgmls is missing.
bool peerParse(const std::string &dir, const std::string &dtd, const std::string &file,
               std::vector<std::string> *esis, std::string *errors);
