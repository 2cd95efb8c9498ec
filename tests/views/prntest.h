// Printing a fixture book on the default printer into a file, for the
// programs whose output the PDF checks read back.
#pragma once

#include <string>

#include "bookstore/et.h"
#include "style/sty.h"
#include "views/prnctx.h"

// Prints the book of dir from its root with the stylesheet into output:
// 0 printed, 1 no printer, 2 the job failed, 3 the book or sheet did not load.
inline int PRNTESTprintBook(const std::string &dir, const char *name, const std::string &sheet, const char *output,
                            PrintVectorMaker vectorMaker = nullptr)
{
    EtBook *book = ETopenBook(dir.c_str(), name, 0);
    StyleSheet *styles = STYload(dir.c_str(), sheet.c_str());
    int result = 3;
    if (book && styles) {
        PrintContext context;
        context.setVectorMaker(vectorMaker);
        if (!context.job) {
            result = 1;
        } else {
            context.job->outputFile = output;
            bool ok = context.setBook(book, styles) && context.startDocument() && context.printElement(1);
            ok = context.finish() && ok;
            result = ok ? 0 : 2;
        }
    }
    if (styles) STYdestroy(styles);
    if (book) ETcloseBook(book);
    return result;
}
