// Prints a one-page fixture book whose drawing is a CGM metafile inline in
// the text, on the default printer into a file, through a print context made
// as the interface makes them:
//   prncgm SCRATCHDIR METAFILE OUTPUT
// Exits 0 when the job was printed, 1 without a printer, 2 when it failed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "api/print/sxlprintcgm.h"
#include "bookstore/et.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/prntest.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: prncgm SCRATCHDIR METAFILE OUTPUT\n");
        return 3;
    }
    std::string dir = argv[1];
    if (!BOOKTESTwrite(dir, "drawing", "<DOC><T>Drawing</><VEC></><P>After the drawing.</></>")) return 3;
    std::string sheet = dir + "\\print.v";
    std::string body = "<sheet>\n"
                       "<style name='#DEFAULT'><font-family>Liberation Serif</font-family><font-size>12</font-size>"
                       "</style>\n"
                       "<style name=T><font-size>18</font-size><break-before>line</break-before></style>\n"
                       "<style name=VEC><break-before>line</break-before><inline>vector filename='" +
                       std::string(argv[2]) + "'</inline></style>\n"
                       "<style name=P><break-before>line</break-before></style>\n"
                       "</sheet>\n";
    if (!TESTwriteFile(sheet, body)) return 3;
    return PRNTESTprintBook(dir, "drawing", sheet, argv[3], _SXLnewPrintVector);
}
