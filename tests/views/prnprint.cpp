// Prints a three-page fixture book on the default printer into a file:
//   prnprint SCRATCHDIR PICTURE OUTPUT
// SCRATCHDIR receives the book and its stylesheet; PICTURE is an image file
// that stands inline in the text; OUTPUT is the document's output file (the
// printer driver's PostScript). Prints the profile's device value and exits
// 0 when the job was printed, 1 without a printer, 2 when the job failed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bookstore/et.h"
#include "style/sty.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/testenv.h"
#include "tests/views/prntest.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: prnprint SCRATCHDIR PICTURE OUTPUT\n");
        return 3;
    }
    std::string dir = argv[1];

    // Three chapters, one a page; each with a heading under a rule, and the
    // picture in the second.
    std::string outline = "<DOC>";
    for (int c = 1; c <= 3; c++) {
        outline += "<CH><T>Chapter " + std::to_string(c) + "</>";
        for (int p = 1; p <= 3; p++)
            outline += "<P>Paragraph " + std::to_string(c) + "." + std::to_string(p) + " of the fixture.</>";
        if (c == 2) outline += "<FIG></>";
        outline += "</>";
    }
    outline += "</>";
    if (!BOOKTESTwrite(dir, "fixture", outline)) return 3;
    std::string sheet = dir + "\\print.v";
    std::string body = "<sheet>\n"
                       "<style name='#DEFAULT'><font-family>Liberation Serif</font-family><font-size>12</font-size>"
                       "<line-spacing>14</line-spacing></style>\n"
                       "<style name=CH><break-before>page</break-before></style>\n"
                       "<style name=T><font-size>18</font-size><break-before>line</break-before>"
                       "<break-after>line</break-after><hrule>after</hrule></style>\n"
                       "<style name=P><break-before>line</break-before><space-before>6</space-before></style>\n"
                       "<style name=FIG><break-before>line</break-before><inline>raster filename='" +
                       std::string(argv[2]) + "'</inline></style>\n"
                       "<style name='P,#HEADER'><text-before>Page &#17;</text-before></style>\n"
                       "<style name='T,#HEADER'><text-before>Page &#17;</text-before></style>\n"
                       "<style name='FIG,#HEADER'><text-before>Page &#17;</text-before></style>\n"
                       "<style name='DOC,#HEADER'><text-before>Page &#17;</text-before>"
                       "<font-size>10</font-size></style>\n"
                       "</sheet>\n";
    if (!TESTwriteFile(sheet, body)) return 3;
    char device[128] = "";
    GetProfileStringA("windows", "device", "", device, sizeof device);
    printf("device: %s\n", device);
    return PRNTESTprintBook(dir, "fixture", sheet, argv[3]);
}
