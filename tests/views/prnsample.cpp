// Prints sections of the sample GUIDE with the sample print stylesheet on the
// default printer into a file:
//   prnsample OUTPUT TITLE...
// Each TITLE names a section by its heading. Exits 0 when the job was
// printed, 1 without a printer, 2 when the job failed, 3 when the book, the
// stylesheet or a section is missing.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bookstore/etnav.h"
#include "core/os.h"
#include "style/fnreg.h"
#include "style/sty.h"
#include "tests/support/testenv.h"
#include "tests/views/fmttest.h"
#include "views/prnctx.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: prnsample OUTPUT TITLE...\n");
        return 3;
    }
    FNinstall();
    OSinit(TESTsourcePath("sample/data").c_str()); // the entity table
    std::string db = TESTsourcePath("build/native/sample/data/LinuxDoc");
    std::string styles = TESTsourcePath("sample/data/STYLES");
    EtBook *book = ETopenBook(db.c_str(), "GUIDE", 0);
    StyleSheet *sheet = STYload(styles.c_str(), TESTjoin(styles, "print.PV").c_str());
    int result = 3;
    if (book && sheet) {
        PrintContext context;
        if (!context.job) {
            result = 1;
        } else {
            context.job->outputFile = argv[1];
            bool ok = context.setBook(book, sheet) && context.startDocument(), found = true;
            for (int i = 2; ok && found && i < argc; i++) {
                Eid s = FMTTESTsection(book, argv[i]);
                if (!s) {
                    fprintf(stderr, "prnsample: no section \"%s\"\n", argv[i]);
                    found = false;
                } else
                    ok = context.printElement(s);
            }
            bool finished = context.finish();
            result = !found ? 3 : ok && finished ? 0 : 2;
        }
    } else
        fprintf(stderr, "prnsample: GUIDE or print.PV did not load (sample books built?)\n");
    if (sheet) STYdestroy(sheet);
    if (book) ETcloseBook(book);
    return result;
}
