// Fuzz target for virtual-document definitions (.VDD): each input is the
// definition of a virtual book over two sound sub-books of one database; it
// opens or is refused, an open one is walked, and closing leaves no file open.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bookstore/etnav.h"
#include "bookstore/toc.h"
#include "bookstore/vdoc.h"
#include "core/bio.h"
#include "core/err.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/filefuzz.h"
#include "tests/support/testenv.h"

static void _vdocFuzzQuiet(intptr_t, const char *, const char *, int) {}

static const std::string &_vdocFuzzDb(void)
{
    static std::string db;
    if (db.empty()) {
        ERRsetLog(nullptr, nullptr);
        ERRsetCallback(nullptr, _vdocFuzzQuiet, 0);
        db = FUZZdir("vdoc-fuzz");
        BOOKTESTwrite(db, "a", "<#ROOT DOCTYPE=Part><DOC><T>alpha</><S/><S/></></>", false, {{"DOC", 1}, {"S", 2}});
        BOOKTESTwrite(db, "b", "<#ROOT DOCTYPE=Part><DOC><T>beta</><S>x</><S/><S/></></>", true, {{"DOC", 1}});
        std::string dir = TESTjoin(TESTjoin(db, "BOOKS"), "v");
        OSmakeDirs(dir.c_str());
        // A sound definition must open, or every input would only be refused.
        FUZZwrite(TESTjoin(dir, "v.VDD"), "<VDOC>\n<SUBDOC name=a>\n<SUBDOC name=b>\n</VDOC>\n");
        EtBook *v = ETopenBook(db.c_str(), "v", 0);
        if (v == nullptr || VDOCcount(v) != 2) abort();
        ETcloseBook(v);
    }
    return db;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &db = _vdocFuzzDb();
    std::string vdd = TESTjoin(TESTjoin(TESTjoin(db, "BOOKS"), "v"), "v.VDD");
    if (!FUZZwrite(vdd, std::string((const char *)data, size))) return 0;
    EtBook *v = ETopenBook(db.c_str(), "v", 0);
    if (v) {
        int32_t n = VDOCcount(v);
        if (n < 0) abort();
        Eid last = ETlastDescendant(v, 1);
        if (last > v->elementCount) abort();
        int steps = 0;
        for (Eid e = ETfirstChild(v, 1); e != 0 && steps < 64; e = ETnextSibling(v, e), steps++) {
            EtBook *sub = nullptr;
            Eid local = 0, back = 0;
            if (VDOCtoLocal(v, e, &sub, &local) && !VDOCtoVirtual(sub, local, v, &back)) abort();
            ETgetKind(v, e);
            ETgetText(v, ETfirstChild(v, e));
        }
        for (Eid e = 1; e <= v->elementCount && e < 64; e++) ETparent(v, e);
        if (ETopenTocDir(v, "TOC"))
            for (int k = 0; k < 200 && ETnextTocEntry(v, nullptr, nullptr, nullptr, nullptr); k++) {
            }
        ETcloseBook(v);
    }
    if (BIOopenHandleCount() != 0) abort();
    return 0;
}
