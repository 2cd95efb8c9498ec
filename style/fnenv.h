// Environment, file, query and evaluation family of the script library:
// environment and script variables, the platform, the book's name and
// directories, public identifiers, files, the full-text index (first hit of a
// query, exact text match) and EVAL. Not the query language (bookstore/qry*).
#pragma once

#include <cstdint>

void _SCRfnEnv(char *result, int16_t size, int16_t argc, char **argv);  // $ ENV VAR
void _SCRfnPlatform(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnBookName(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnDir(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnResolvePublicId(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnQuery(char *result, int16_t size, int16_t argc, char **argv); // QUERY SEARCH IDMATCH
void _SCRfnQueryExact(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnFileContents(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnReadFile(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnFile(char *result, int16_t size, int16_t argc, char **argv);
void _SCRfnEval(char *result, int16_t size, int16_t argc, char **argv);

// The attribute query text of IDMATCH into out (size bytes): "<ID=\"value\">"
// or "<name=\"value\">". False (out empty) when the value holds a quote
// character or the name a character that is not a name character, which could
// change the query's structure.
bool FNbuildAttributeQuery(const char *name, const char *value, char *out, int32_t size);
