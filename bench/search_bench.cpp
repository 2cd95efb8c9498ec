// Full-text search speed: a book of more than 10 million words of real text
// (Debian's documentation under /usr/share/doc) is indexed once, and each
// query class runs against our index and, in the same run, against SQLite
// FTS5 over the same paragraphs (loaded at run time from libsqlite3).
// The book, its index and the FTS5 database are kept in /tmp between runs.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bookstore/et.h"
#include "bookstore/etw.h"
#include "bookstore/idx.h"
#include "bookstore/idxw.h"
#include "bookstore/qry.h"
#include "core/os.h"
#include "core/path.h"

namespace {

const char *kDb = "/tmp/svnix-search-bench";
const size_t kWords = 10500000;

struct Sqlite {
    int (*open)(const char *, sqlite3 **);
    int (*exec)(sqlite3 *, const char *, int (*)(void *, int, char **, char **), void *, char **);
    int (*prepare)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
    int (*step)(sqlite3_stmt *);
    sqlite3_int64 (*column)(sqlite3_stmt *, int);
    int (*finalize)(sqlite3_stmt *);
    int (*bindText)(sqlite3_stmt *, int, const char *, int, void (*)(void *));
    int (*bindInt)(sqlite3_stmt *, int, sqlite3_int64);
    int (*reset)(sqlite3_stmt *);
    sqlite3 *db = nullptr;
};

Sqlite sq;
EtBook *book;
Index *index;
bool ready;

bool _loadSqlite()
{
    void *h = dlopen("libsqlite3.so.0", RTLD_NOW);
    if (!h) return false;
    sq.open = (decltype(sq.open))dlsym(h, "sqlite3_open");
    sq.exec = (decltype(sq.exec))dlsym(h, "sqlite3_exec");
    sq.prepare = (decltype(sq.prepare))dlsym(h, "sqlite3_prepare_v2");
    sq.step = (decltype(sq.step))dlsym(h, "sqlite3_step");
    sq.column = (decltype(sq.column))dlsym(h, "sqlite3_column_int64");
    sq.finalize = (decltype(sq.finalize))dlsym(h, "sqlite3_finalize");
    sq.bindText = (decltype(sq.bindText))dlsym(h, "sqlite3_bind_text");
    sq.bindInt = (decltype(sq.bindInt))dlsym(h, "sqlite3_bind_int64");
    sq.reset = (decltype(sq.reset))dlsym(h, "sqlite3_reset");
    return sq.open && sq.exec && sq.prepare && sq.step && sq.column && sq.finalize && sq.bindText && sq.bindInt &&
           sq.reset;
}

// Paragraphs of 100 words of ASCII text from the documentation.
std::vector<std::string> _paragraphs()
{
    std::vector<std::string> paras;
    std::string para, word;
    size_t words = 0, inPara = 0;
    for (int pass = 0; words < kWords && pass < 4; pass++) {
        FILE *f = popen("find /usr/share/doc -type f | sort | while read f; do case \"$f\" in *.gz) zcat \"$f\";; "
                        "*) cat \"$f\";; esac; done 2>/dev/null",
                        "r");
        if (!f) break;
        int c;
        while (words < kWords && (c = fgetc(f)) != EOF) {
            bool alnum = c < 128 && isalnum(c);
            if (alnum) {
                word += (char)c;
                continue;
            }
            if (word.empty() || word.size() > 40) {
                word.clear();
                continue;
            }
            para += word;
            para += (c == '.' || c == ',') ? (char)c : ' ';
            if (c == '.' || c == ',') para += ' ';
            word.clear();
            words++;
            if (++inPara == 100) {
                paras.push_back(para);
                para.clear();
                inPara = 0;
            }
        }
        pclose(f);
    }
    return paras;
}

void _setup()
{
    if (ready) return;
    ready = true;
    if (!_loadSqlite()) return;
    std::string stamp = std::string(kDb) + "/ready";
    std::string fts = std::string(kDb) + "/fts.db";
    if (OSfileType(stamp.c_str()) != 1) {
        OSmakeDirs(kDb);
        std::vector<std::string> paras = _paragraphs();
        EtWriter *w = ETWnew(kDb, "docs", false);
        if (!w) return;
        ETWstartElement(w, "BOOK", nullptr, false);
        for (size_t i = 0; i < paras.size(); i++) {
            if (i % 50 == 0) ETWstartElement(w, "SEC", nullptr, false);
            ETWstartElement(w, "P", nullptr, false);
            ETWtext(w, paras[i].data(), paras[i].size());
            ETWendElement(w);
            if (i % 50 == 49 || i + 1 == paras.size()) ETWendElement(w);
        }
        ETWendElement(w);
        bool ok = ETWfinish(w);
        ETWfree(w);
        if (!ok || !IDXWbuildBook(kDb, "docs")) return;
        remove(fts.c_str());
        sqlite3 *db = nullptr;
        if (sq.open(fts.c_str(), &db) != 0) return;
        sq.exec(db, "CREATE VIRTUAL TABLE t USING fts5(b); BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins = nullptr;
        sq.prepare(db, "INSERT INTO t(rowid, b) VALUES(?, ?)", -1, &ins, nullptr);
        for (size_t i = 0; i < paras.size(); i++) {
            sq.bindInt(ins, 1, (sqlite3_int64)i);
            sq.bindText(ins, 2, paras[i].c_str(), -1, SQLITE_STATIC);
            sq.step(ins);
            sq.reset(ins);
        }
        sq.finalize(ins);
        sq.exec(db, "COMMIT; INSERT INTO t(t) VALUES('optimize');", nullptr, nullptr, nullptr);
        sq.db = db;
        FILE *s = fopen(stamp.c_str(), "w");
        if (s) fclose(s);
    } else if (sq.open(fts.c_str(), &sq.db) != 0) {
        return;
    }
    book = ETopenBook(kDb, "docs", 0);
    char dir[1024];
    PATHformat(dir, PATH_BOOK_INDEX, kDb, "docs");
    if (book) index = IDXopen(nullptr, dir, IDX_MODE_FILES, book);
}

void _ours(benchmark::State &state, const char *query)
{
    _setup();
    if (!index) {
        state.SkipWithError("no index");
        return;
    }
    int64_t hits = 0;
    for (auto _ : state) {
        int32_t flags = 0;
        HitList *r = QRYrun(index, query, &flags);
        hits = HITcount(r);
        QRYfreeResult(r);
    }
    state.counters["hits"] = (double)hits;
}

void _fts(benchmark::State &state, const char *match)
{
    _setup();
    if (!sq.db) {
        state.SkipWithError("no FTS5 database");
        return;
    }
    int64_t rows = 0;
    std::vector<int64_t> ids;
    std::string sql = std::string("SELECT rowid FROM t WHERE t MATCH '") + match + "'";
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sq.prepare(sq.db, sql.c_str(), -1, &st, nullptr);
        ids.clear();
        while (sq.step(st) == SQLITE_ROW) ids.push_back(sq.column(st, 0));
        sq.finalize(st);
        rows = (int64_t)ids.size();
    }
    state.counters["rows"] = (double)rows;
}

struct Case {
    const char *name, *ours, *fts;
};
const Case kCases[] = {
    {"rare", "\"zlib\"", "\"zlib\""},
    {"common", "\"the\"", "\"the\""},
    {"phrase", "\"free software\"", "\"free software\""},
    {"and", "\"copyright\" and \"warranty\"", "NEAR(\"copyright\" \"warranty\", 19)"},
    {"within", "\"public\" within 3 words of \"license\"", "NEAR(\"public\" \"license\", 2)"},
    {"element", "<p> cont \"software\"", "\"software\""},
    {"prefix", "\"lic*\"", "\"lic\"*"},
};

int _register()
{
    for (auto &c : kCases) {
        benchmark::RegisterBenchmark((std::string("Search/ours/") + c.name).c_str(), _ours, c.ours)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Search/fts5/") + c.name).c_str(), _fts, c.fts)->Unit(benchmark::kMicrosecond);
    }
    return 0;
}
int _registered = _register();

} // namespace

BENCHMARK_MAIN();
