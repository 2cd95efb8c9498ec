// Full-text search speed against SQLite FTS5 and Xapian, on two corpora of
// real text: Debian's documentation under /usr/share/doc (10.5 million words)
// and the installed manuals (texinfo files and manual pages with their
// formatting requests stripped, 6 million words). Each corpus is cut into
// paragraphs of 100 words, 50 to a section, a section's title its first
// paragraph's first six words. Our book, its index, two FTS5 databases (with
// and without a prefix index) and a Xapian database are built once and kept
// in /tmp between runs. Every engine collects its whole result; repetitions
// of all the benchmarks are interleaved at random (see main).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <xapian.h>

#include <cstdio>
#include <cstring>
#include <memory>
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

// Each corpus gets a directory of its own name under this root. The ready stamps found there
// record nothing of the constants below or of a corpus's source command, so a change to any of
// them needs a new root name or an emptied directory before the databases are built again.
const char *kRoot = "/tmp/svnix-search-bench2";
// Our book's database under each corpus: a new name for each index format
// the writer changes, so an older book is not measured by mistake.
const char *kBookFormat = "book-holders";
// Paragraph i belongs to section i / kSectionParas in each engine's data. Paragraph 120 lies in
// section 2, whose first paragraph, and so the source of its title, is number 100.
const int kParaWords = 100, kSectionParas = 50, kTitleWords = 6;

// The SQLite calls used here, looked up by name at run time, so the program needs no link to the
// library. The casts in _loadSqlite are unchecked: each pointer type has to agree with sqlite3.h.
struct Sqlite {
    int (*open)(const char *, sqlite3 **);
    int (*close)(sqlite3 *);
    int (*exec)(sqlite3 *, const char *, int (*)(void *, int, char **, char **), void *, char **);
    int (*prepare)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
    int (*step)(sqlite3_stmt *);
    sqlite3_int64 (*column)(sqlite3_stmt *, int);
    int (*finalize)(sqlite3_stmt *);
    int (*bindText)(sqlite3_stmt *, int, const char *, int, void (*)(void *));
    int (*bindInt)(sqlite3_stmt *, int, sqlite3_int64);
    int (*reset)(sqlite3_stmt *);
};
Sqlite sq;

bool _loadSqlite()
{
    // -1 until the first call, then 0 or 1, so the library is looked for once. Its handle is never
    // closed, because the pointers in sq lead into it.
    static int loaded = -1;
    if (loaded >= 0) return loaded;
    void *h = dlopen("libsqlite3.so.0", RTLD_NOW);
    loaded = 0;
    if (!h) return false;
    sq.open = (decltype(sq.open))dlsym(h, "sqlite3_open");
    sq.close = (decltype(sq.close))dlsym(h, "sqlite3_close");
    sq.exec = (decltype(sq.exec))dlsym(h, "sqlite3_exec");
    sq.prepare = (decltype(sq.prepare))dlsym(h, "sqlite3_prepare_v2");
    sq.step = (decltype(sq.step))dlsym(h, "sqlite3_step");
    sq.column = (decltype(sq.column))dlsym(h, "sqlite3_column_int64");
    sq.finalize = (decltype(sq.finalize))dlsym(h, "sqlite3_finalize");
    sq.bindText = (decltype(sq.bindText))dlsym(h, "sqlite3_bind_text");
    sq.bindInt = (decltype(sq.bindInt))dlsym(h, "sqlite3_bind_int64");
    sq.reset = (decltype(sq.reset))dlsym(h, "sqlite3_reset");
    // A single missing symbol makes the whole library count as absent, which lets the callers use
    // the members of sq without testing them.
    loaded = sq.open && sq.close && sq.exec && sq.prepare && sq.step && sq.column && sq.finalize && sq.bindText &&
             sq.bindInt && sq.reset;
    return loaded;
}

// One text and the databases made from it. _corpus fills the members below words at first use, and
// the open handles then serve all later benchmarks of the corpus. A handle left null makes the
// benchmarks of that engine skip with an error.
struct Corpus {
    const char *name;
    const char *source; // shell command printing the raw text
    // The number of words wanted. 10500000 words at 100 a paragraph give 105000 paragraphs, or
    // 2100 sections, when the source and its repeats supply enough.
    size_t words;
    std::string dir;
    std::string books; // the database of our book: one per index format, beside the peers'
    // Set before any work is done, so a failed build or open is not tried again for each
    // benchmark.
    bool tried = false;
    EtBook *book = nullptr;
    Index *index = nullptr;
    sqlite3 *fts = nullptr, *ftsPrefix = nullptr;
    std::unique_ptr<Xapian::Database> xap;
};

// Files are sorted so that the same installation gives the same text. The order of the sed steps
// matters: the last one drops a backslash with the character after it, so the font changes, the
// two-letter characters and the escaped hyphen have to be dealt with before it.
Corpus kCorpora[] = {
    {"docs",
     "find /usr/share/doc -type f | sort | while read f; do case \"$f\" in *.gz) zcat \"$f\";; "
     "*) cat \"$f\";; esac; done 2>/dev/null",
     10500000},
    {"manuals",
     "{ ls /usr/share/info/*.info* | sort | xargs zcat -f; ls /usr/share/man/man[1-8]/* | sort | xargs zcat -f; } "
     "2>/dev/null | "
     "sed -e \"/^[.']/d\" -e 's/\\\\f[A-Z]//g' -e 's/\\\\(..//g' -e 's/\\\\-/-/g' -e 's/\\\\.//g'",
     6000000},
};

// Paragraphs of kParaWords words of ASCII text; the source is read again
// when it holds fewer words than wanted.
std::vector<std::string> _paragraphs(const Corpus &c)
{
    // Reads the command's output a byte at a time and builds words from runs of ASCII letters and
    // digits. Only full paragraphs are returned: words left over after the last multiple of
    // kParaWords are dropped.
    std::vector<std::string> paras;
    std::string para, word;
    size_t words = 0;
    int inPara = 0;
    // Four passes at most, so a small or empty source ends with fewer words than wanted instead of
    // looping for ever. A failed popen also ends the reading, with what was gathered so far.
    for (int pass = 0; words < c.words && pass < 4; pass++) {
        FILE *f = popen(c.source, "r");
        if (!f) break;
        int ch;
        while (words < c.words && (ch = fgetc(f)) != EOF) {
            if (ch < 128 && isalnum(ch)) {
                word += (char)ch;
                continue;
            }
            // The word is empty when separators follow one another, as at the space after a comma.
            // Runs of more than 40 characters are dropped and not counted.
            if (word.empty() || word.size() > 40) {
                word.clear();
                continue;
            }
            para += word;
            // Full stops and commas are kept, and other separators become a space. Either way
            // exactly one space follows each word: "foo-bar, baz;" becomes "foo bar, baz ". _title
            // counts on this.
            para += (ch == '.' || ch == ',') ? (char)ch : ' ';
            if (ch == '.' || ch == ',') para += ' ';
            word.clear();
            words++;
            if (++inPara == kParaWords) {
                paras.push_back(para);
                para.clear();
                inPara = 0;
            }
        }
        pclose(f);
    }
    return paras;
}

std::string _title(const std::string &para)
{
    // Steps from space to space, each of which ends one word, and cuts before the sixth. A
    // paragraph with fewer spaces is returned whole, since the search then ends at npos.
    size_t at = 0;
    for (int w = 0; w < kTitleWords && at != std::string::npos; w++) at = para.find(' ', at + 1);
    return para.substr(0, at == std::string::npos ? para.size() : at);
}

// The terms Xapian is given: lower case, split at everything that is not a letter or digit, in
// text order. "Free, as in" gives free, as, in. The Xapian queries in kCases are written in lower
// case to match.
std::vector<std::string> _words(const std::string &text)
{
    std::vector<std::string> out;
    std::string w;
    for (char ch : text) {
        if (isalnum((unsigned char)ch)) {
            w += (char)tolower((unsigned char)ch);
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    // Text may end without a separator, as the titles cut by _title do, and its last word is still
    // pending here.
    if (!w.empty()) out.push_back(w);
    return out;
}

// Writes BOOK holding SEC elements, each with a TITLE and its P elements. The first paragraph
// supplies the title and is also written as a P, so no text is lost to the title.
bool _writeBook(const Corpus &c, const std::vector<std::string> &paras)
{
    EtWriter *w = ETWnew(c.books.c_str(), "book", false);
    if (!w) return false;
    ETWstartElement(w, "BOOK", nullptr, false);
    for (size_t i = 0; i < paras.size(); i++) {
        if (i % kSectionParas == 0) {
            ETWstartElement(w, "SEC", nullptr, false);
            std::string t = _title(paras[i]);
            ETWstartElement(w, "TITLE", nullptr, false);
            ETWtext(w, t.data(), t.size());
            ETWendElement(w);
        }
        ETWstartElement(w, "P", nullptr, false);
        ETWtext(w, paras[i].data(), paras[i].size());
        ETWendElement(w);
        // Closes the section after its 50th paragraph or after the last one of the book: 120
        // paragraphs make sections of 50, 50 and 20. The start test above and this one have to
        // stay paired, or the elements no longer nest.
        if (i % kSectionParas == kSectionParas - 1 || i + 1 == paras.size()) ETWendElement(w);
    }
    ETWendElement(w);
    bool ok = ETWfinish(w);
    ETWfree(w);
    // The index is built from the finished book, so it is not attempted when the writer reports
    // failure.
    return ok && IDXWbuildBook(c.books.c_str(), "book");
}

// Table p holds the paragraphs (row = paragraph number), table s the
// sections with their titles (row = section number).
bool _writeFts(const std::string &file, const std::vector<std::string> &paras, const char *options)
{
    // An earlier build that broke off may have left a file here, and creating the tables in it
    // again would fail.
    remove(file.c_str());
    sqlite3 *db = nullptr;
    if (sq.open(file.c_str(), &db) != 0) return false;
    // The options, such as the prefix setting, go to both tables. BEGIN puts all the inserts in
    // one transaction, which spares a commit for each row.
    std::string create = std::string("CREATE VIRTUAL TABLE p USING fts5(b") + options +
                         "); CREATE VIRTUAL TABLE s USING fts5(title, b" + options + "); BEGIN;";
    bool ok = sq.exec(db, create.c_str(), nullptr, nullptr, nullptr) == 0;
    sqlite3_stmt *ins = nullptr, *sec = nullptr;
    // Each step runs only if the ones before it succeeded. A statement that was not prepared stays
    // null, which sqlite3_finalize accepts, so the cleanup below needs no cases.
    ok = ok && sq.prepare(db, "INSERT INTO p(rowid, b) VALUES(?, ?)", -1, &ins, nullptr) == 0;
    ok = ok && sq.prepare(db, "INSERT INTO s(rowid, title, b) VALUES(?, ?, ?)", -1, &sec, nullptr) == 0;
    std::string body;
    for (size_t i = 0; ok && i < paras.size(); i++) {
        sq.bindInt(ins, 1, (sqlite3_int64)i);
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the text has to live
        // until the step is done. Bindings also survive a reset, so each round binds anew before
        // it steps.
        sq.bindText(ins, 2, paras[i].c_str(), -1, SQLITE_STATIC);
        ok = sq.step(ins) == SQLITE_DONE;
        sq.reset(ins);
        // Gathers the whole section for table s, so a match there is a match in a section, while a
        // row of p is a single paragraph.
        body += paras[i];
        body += ' ';
        if (i % kSectionParas == kSectionParas - 1 || i + 1 == paras.size()) {
            // Goes back to the section's first paragraph. At i = 119 this is 119 - 19 = 100, and
            // the row number below is 119 / 50 = 2.
            std::string title = _title(paras[i - i % kSectionParas]);
            sq.bindInt(sec, 1, (sqlite3_int64)(i / kSectionParas));
            sq.bindText(sec, 2, title.c_str(), -1, SQLITE_STATIC);
            sq.bindText(sec, 3, body.c_str(), -1, SQLITE_STATIC);
            ok = ok && sq.step(sec) == SQLITE_DONE;
            sq.reset(sec);
            body.clear();
        }
    }
    sq.finalize(ins);
    sq.finalize(sec);
    // The optimize commands merge each table's index into one segment, so the queries do not
    // depend on how the inserts happened to split it.
    ok = ok && sq.exec(db, "COMMIT; INSERT INTO p(p) VALUES('optimize'); INSERT INTO s(s) VALUES('optimize');",
                       nullptr, nullptr, nullptr) == 0;
    sq.close(db);
    return ok;
}

// One document a paragraph with positional terms; the section number in
// value slot 0; the title's terms, with prefix "S", on the section's first
// paragraph.
bool _writeXapian(const std::string &dir, const std::vector<std::string> &paras)
{
    try {
        // Overwriting lets a build that broke off earlier be repeated from nothing.
        Xapian::WritableDatabase db(dir, Xapian::DB_CREATE_OR_OVERWRITE);
        for (size_t i = 0; i < paras.size(); i++) {
            Xapian::Document d;
            // Positions count words from 1, so the windows of the phrase and near queries are
            // measured in words.
            Xapian::termpos pos = 1;
            for (auto &w : _words(paras[i])) d.add_posting(w, pos++);
            if (i % kSectionParas == 0)
                for (auto &w : _words(_title(paras[i]))) d.add_term("S" + w);
            // The same value on all paragraphs of a section is what lets a query collapse its
            // result to one document a section. The title terms above carry no positions and so
            // cannot disturb a phrase.
            d.add_value(0, Xapian::sortable_serialise((double)(i / kSectionParas)));
            // Xapian's document numbers start at 1, so paragraph i becomes document i + 1.
            db.replace_document((Xapian::docid)(i + 1), d);
        }
        db.commit();
        return true;
    } catch (const Xapian::Error &e) {
        fprintf(stderr, "Xapian: %s\n", e.get_msg().c_str());
        return false;
    }
}

// Builds what is lacking, then opens all the databases of corpus n, once; later calls return the
// same object. The benchmarks call it before their timed loop, so neither the build nor this first
// open is measured. Without the SQLite library it returns early and every engine's handle stays
// null.
Corpus *_corpus(int n)
{
    Corpus &c = kCorpora[n];
    if (c.tried) return &c;
    c.tried = true;
    if (!_loadSqlite()) return &c;
    c.dir = std::string(kRoot) + "/" + c.name;
    c.books = c.dir + "/" + kBookFormat;
    // the peers' databases once; our book again for each new index format
    std::string stamp = c.dir + "/ready", bookStamp = c.books + "/ready";
    // The stamps are written after everything lacking has been built, so a run broken off midway
    // leaves none for its part and the next run builds that part again.
    bool peers = OSfileType(stamp.c_str()) == 1, ours = OSfileType(bookStamp.c_str()) == 1;
    if (!peers || !ours) {
        OSmakeDirs(c.books.c_str());
        std::vector<std::string> paras = _paragraphs(c);
        fprintf(stderr, "%s: %zu paragraphs\n", c.name, paras.size());
        // Stops at the first failure and returns with no handle open and no stamp written. Only
        // the part whose stamp is missing is built, so a new book format leaves the FTS5 and
        // Xapian databases alone.
        if (paras.empty() || (!ours && !_writeBook(c, paras)) ||
            (!peers && (!_writeFts(c.dir + "/fts.db", paras, "") ||
                        !_writeFts(c.dir + "/fts-prefix.db", paras, ", prefix='2 3'") ||
                        !_writeXapian(c.dir + "/xapian", paras))))
            return &c;
        for (const std::string &done : {stamp, bookStamp}) {
            FILE *s = fopen(done.c_str(), "w");
            if (s) fclose(s);
        }
    }
    if (sq.open((c.dir + "/fts.db").c_str(), &c.fts) != 0) c.fts = nullptr;
    if (sq.open((c.dir + "/fts-prefix.db").c_str(), &c.ftsPrefix) != 0) c.ftsPrefix = nullptr;
    try {
        c.xap = std::make_unique<Xapian::Database>(c.dir + "/xapian");
    } catch (const Xapian::Error &) {
        c.xap.reset();
    }
    c.book = ETopenBook(c.books.c_str(), "book", 0);
    char dir[1024];
    PATHformat(dir, PATH_BOOK_INDEX, c.books.c_str(), "book");
    // The index is opened on the open book, so the book has to come first and a failed book leaves
    // the index null.
    if (c.book) c.index = IDXopen(nullptr, dir, IDX_MODE_FILES, c.book);
    return &c;
}

// The query of one class in each engine's form. A Xapian query is built by
// the function; collapse asks for one document a section.
struct Case {
    const char *name;
    const char *ours;
    // _fts takes the first character as the table name and the text from the third on as the
    // match. "s:title : \"options\"" searches table s for title : "options".
    const char *fts; // "table:match"
    // A function, not a finished query, so that building the query is timed on every round, as the
    // parsing of the query text is for the other engines.
    Xapian::Query (*xapian)();
    bool collapse;
    bool prefixIndex; // also run against the FTS5 database with a prefix index
};

Xapian::Query _term(const char *t) { return Xapian::Query(t); }
// With window 0 the window is the number of words, which leaves only the exact phrase in its
// order.
Xapian::Query _phrase(std::vector<std::string> w, unsigned window = 0)
{
    return Xapian::Query(Xapian::Query::OP_PHRASE, w.begin(), w.end(), window ? window : (unsigned)w.size());
}
// Matches in either order. The window counts both end words: 4 allows two words between them, as
// NEAR with 2 does in FTS5 and as "within 3 words" is meant to.
Xapian::Query _near(const char *a, const char *b, unsigned window)
{
    std::vector<Xapian::Query> q = {Xapian::Query(a), Xapian::Query(b)};
    return Xapian::Query(Xapian::Query::OP_NEAR, q.begin(), q.end(), window);
}
// Takes the bare beginning of a word, without a star: "lic" also finds license.
Xapian::Query _wild(const char *p) { return Xapian::Query(Xapian::Query::OP_WILDCARD, p); }

// The first entry has to stay the rare word: the open benchmarks run kCases[0] as their first
// query, and _openFts spells the same word out in its SQL. Title terms carry a capital S, which
// cannot clash with words of the text because those are all lower case.
const Case kCases[] = {
    {"word-rare", "\"zlib\"", "p:\"zlib\"", [] { return _term("zlib"); }, false, false},
    {"word-mid", "\"directory\"", "p:\"directory\"", [] { return _term("directory"); }, false, false},
    {"word-common", "\"the\"", "p:\"the\"", [] { return _term("the"); }, false, false},
    {"phrase-rare", "\"gnu general public license\"", "p:\"gnu general public license\"",
     [] { return _phrase({"gnu", "general", "public", "license"}); }, false, false},
    {"phrase-mid", "\"file descriptor\"", "p:\"file descriptor\"", [] { return _phrase({"file", "descriptor"}); },
     false, false},
    {"phrase-common", "\"of the\"", "p:\"of the\"", [] { return _phrase({"of", "the"}); }, false, false},
    {"within", "\"public\" within 3 words of \"license\"", "p:NEAR(\"public\" \"license\", 2)",
     [] { return _near("public", "license", 4); }, false, false},
    {"and", "\"copyright\" and \"warranty\"", "p:NEAR(\"copyright\" \"warranty\", 19)",
     [] { return _near("copyright", "warranty", 20); }, false, false},
    {"or", "\"zlib\" or \"gzip\"", "p:\"zlib\" OR \"gzip\"",
     [] { return Xapian::Query(Xapian::Query::OP_OR, _term("zlib"), _term("gzip")); }, false, false},
    {"para-and", "(<p> cont \"file\") cont \"system\"", "p:\"file\" AND \"system\"",
     [] { return Xapian::Query(Xapian::Query::OP_AND, _term("file"), _term("system")); }, false, false},
    {"para-not", "(<p> cont \"file\") not cont \"system\"", "p:\"file\" NOT \"system\"",
     [] { return Xapian::Query(Xapian::Query::OP_AND_NOT, _term("file"), _term("system")); }, false, false},
    {"prefix-short", "\"lic*\"", "p:\"lic\"*", [] { return _wild("lic"); }, false, true},
    {"prefix-wide", "\"con*\"", "p:\"con\"*", [] { return _wild("con"); }, false, true},
    {"title-cont", "<title> cont \"options\"", "s:title : \"options\"", [] { return _term("Soptions"); }, false,
     false},
    {"section-cont", "<sec> cont \"software\"", "s:b : \"software\"", [] { return _term("software"); }, true, false},
};

void _ours(benchmark::State &state, int corpus, const char *query)
{
    Corpus *c = _corpus(corpus);
    if (!c->index) {
        state.SkipWithError("no index");
        return;
    }
    int64_t hits = 0;
    // The timed round covers running the query, counting its hits and freeing the result. The
    // counter reports the last round's count.
    for (auto _ : state) {
        int32_t flags = 0;
        HitList *r = QRYrun(c->index, query, &flags);
        hits = HITcount(r);
        QRYfreeResult(r);
    }
    state.counters["hits"] = (double)hits;
}

void _fts(benchmark::State &state, int corpus, const char *match, bool prefixIndex)
{
    Corpus *c = _corpus(corpus);
    sqlite3 *db = prefixIndex ? c->ftsPrefix : c->fts;
    if (!db) {
        state.SkipWithError("no FTS5 database");
        return;
    }
    std::string table(match, 1);
    // The match is placed between single quotes as it stands, so the entries of kCases may not
    // contain one. "p:\"zlib\"" gives SELECT rowid FROM p WHERE p MATCH '"zlib"'.
    std::string sql = "SELECT rowid FROM " + table + " WHERE " + table + " MATCH '" + (match + 2) + "'";
    std::vector<int64_t> ids;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        // Prepared anew in each round, so the reading of the query is part of the time for FTS5
        // too.
        if (sq.prepare(db, sql.c_str(), -1, &st, nullptr) != 0) {
            state.SkipWithError("FTS5 query refused");
            return;
        }
        // Clearing keeps the vector's memory, so after the first round collecting the rows costs
        // few or no allocations.
        ids.clear();
        while (sq.step(st) == SQLITE_ROW) ids.push_back(sq.column(st, 0));
        sq.finalize(st);
    }
    state.counters["rows"] = (double)ids.size();
}

// The documents of k's query in db, all of them (may throw).
void _xapianIds(Xapian::Database &db, const Case *k, std::vector<Xapian::docid> *ids)
{
    Xapian::Enquire enquire(db);
    enquire.set_query(k->xapian());
    // No relevance is computed and documents come in number order, which keeps ranking, not asked
    // of FTS5 here either, out of the time.
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    enquire.set_docid_order(Xapian::Enquire::ASCENDING);
    // Slot 0 holds the section number, so one document is left for each section, comparable to the
    // rows of table s.
    if (k->collapse) enquire.set_collapse_key(0);
    // The document count is the largest possible result, so nothing is cut off.
    Xapian::MSet m = enquire.get_mset(0, db.get_doccount());
    ids->clear();
    for (auto it = m.begin(); it != m.end(); ++it) ids->push_back(*it);
}

void _xapian(benchmark::State &state, int corpus, const Case *k)
{
    Corpus *c = _corpus(corpus);
    if (!c->xap) {
        state.SkipWithError("no Xapian database");
        return;
    }
    std::vector<Xapian::docid> ids;
    // Xapian reports errors by exceptions, also while a query runs, so the try encloses the whole
    // timed loop.
    try {
        for (auto _ : state) _xapianIds(*c->xap, k, &ids);
    } catch (const Xapian::Error &e) {
        state.SkipWithError(e.get_msg().c_str());
        return;
    }
    state.counters["docs"] = (double)ids.size();
}

// Opening: our book and its index; FTS5's database with one query
// prepared; Xapian's database with its document count read. With first set,
// the first query too, a rare word with its whole result: the work an open
// leaves for later is counted there.
void _openOurs(benchmark::State &state, int corpus, bool first)
{
    Corpus *c = _corpus(corpus);
    // The shared index only shows that the book was built and opens; each round below opens its
    // own copy.
    if (!c->index) {
        state.SkipWithError("no index");
        return;
    }
    char dir[1024];
    PATHformat(dir, PATH_BOOK_INDEX, c->books.c_str(), "book");
    int64_t hits = 0;
    for (auto _ : state) {
        EtBook *b = ETopenBook(c->books.c_str(), "book", 0);
        // x is null when either open failed, so the failure branch has only the book to close.
        Index *x = b ? IDXopen(nullptr, dir, IDX_MODE_FILES, b) : nullptr;
        if (!x) {
            state.SkipWithError("open failed");
            if (b) ETcloseBook(b);
            return;
        }
        if (first) {
            int32_t flags = 0;
            HitList *r = QRYrun(x, kCases[0].ours, &flags);
            hits = HITcount(r);
            QRYfreeResult(r);
        }
        // The index was opened on the book and is closed before it.
        IDXclose(x);
        ETcloseBook(b);
    }
    if (first) state.counters["hits"] = (double)hits;
}

void _openFts(benchmark::State &state, int corpus, bool first)
{
    Corpus *c = _corpus(corpus);
    if (!c->fts) {
        state.SkipWithError("no FTS5 database");
        return;
    }
    std::string file = c->dir + "/fts.db";
    std::vector<int64_t> ids;
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *st = nullptr;
        // sqlite3_open puts off reading the file, so a query is prepared as well to make SQLite
        // read the schema and open the table.
        if (sq.open(file.c_str(), &db) != 0 ||
            sq.prepare(db, "SELECT rowid FROM p WHERE p MATCH 'zlib'", -1, &st, nullptr) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        // With first unset the loop below ends before its first step, and only the open and the
        // prepare are timed.
        ids.clear();
        while (first && sq.step(st) == SQLITE_ROW) ids.push_back(sq.column(st, 0));
        sq.finalize(st);
        sq.close(db);
    }
    if (first) state.counters["rows"] = (double)ids.size();
}

void _openXapian(benchmark::State &state, int corpus, bool first)
{
    Corpus *c = _corpus(corpus);
    if (!c->xap) {
        state.SkipWithError("no Xapian database");
        return;
    }
    std::vector<Xapian::docid> ids;
    try {
        for (auto _ : state) {
            // Closed by its destructor at the end of the round, so closing is timed here as it is
            // for the other two engines.
            Xapian::Database db(c->dir + "/xapian");
            if (first) _xapianIds(db, &kCases[0], &ids);
            else benchmark::DoNotOptimize(db.get_doccount());
        }
    } catch (const Xapian::Error &e) {
        state.SkipWithError(e.get_msg().c_str());
        return;
    }
    if (first) state.counters["docs"] = (double)ids.size();
}

// Registers names such as Search/docs/word-rare/ours. Nothing is built here: a corpus is made when
// one of its benchmarks first runs, so a filter that leaves a corpus out also spares its build.
int _register()
{
    for (int n = 0; n < (int)(sizeof kCorpora / sizeof *kCorpora); n++) {
        std::string at = std::string("Search/") + kCorpora[n].name + "/";
        for (const Case &k : kCases) {
            benchmark::RegisterBenchmark((at + k.name + "/ours").c_str(), _ours, n, k.ours)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((at + k.name + "/fts5").c_str(), _fts, n, k.fts, false)
                ->Unit(benchmark::kMicrosecond);
            if (k.prefixIndex)
                benchmark::RegisterBenchmark((at + k.name + "/fts5-prefix").c_str(), _fts, n, k.fts, true)
                    ->Unit(benchmark::kMicrosecond);
            // The address of the case is kept until the benchmark runs, which is sound because
            // kCases lives as long as the program.
            benchmark::RegisterBenchmark((at + k.name + "/xapian").c_str(), _xapian, n, &k)
                ->Unit(benchmark::kMicrosecond);
        }
        for (bool first : {false, true}) {
            std::string open = at + (first ? "open-rare/" : "open/");
            benchmark::RegisterBenchmark((open + "ours").c_str(), _openOurs, n, first)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((open + "fts5").c_str(), _openFts, n, first)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((open + "xapian").c_str(), _openXapian, n, first)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return 0;
}
// Exists for its initialiser, which registers everything before main starts. It has to stand below
// kCorpora and kCases, since objects of one file are initialised in the order they are written.
int _registered = _register();

} // namespace

// Repetitions interleaved at random unless the command line says otherwise,
// so that a slow moment of the shared machine falls on every engine alike.
int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    bool reps = false, mix = false;
    for (int i = 1; i < argc; i++) {
        // Only the beginning of the argument is compared, so any value counts as the user's
        // choice: interleaving set to false also keeps the default below from being added.
        reps |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        mix |= strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    // Static arrays, since Initialize takes writable strings and args holds only pointers to them.
    static char r[] = "--benchmark_repetitions=5", m[] = "--benchmark_enable_random_interleaving=true",
                a[] = "--benchmark_display_aggregates_only=true", t[] = "--benchmark_min_time=0.05";
    // A repetition count on the command line leaves out all three defaults, so the display of
    // single runs and the library's own minimum time come back with it.
    if (!reps) {
        args.push_back(r);
        args.push_back(a);
        args.push_back(t);
    }
    if (!mix) args.push_back(m);
    // Initialize removes the arguments it recognises and lowers n to match, so n has to be a
    // variable of its own.
    int n = (int)args.size();
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
