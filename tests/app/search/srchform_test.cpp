// The search-form reader against fixture files (each also parsed by onsgmls
// with a DTD of the form elements, natively), and the texts of a filled form:
// labels built and taken apart, queries expanded from templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/search/srchform.h"
#include "core/err.h"
#include "core/ilist.h"
#include "core/os.h"
#include "tests/bookstore/booktest.h"
#include "tests/support/faultsim.h"
#include "tests/support/testenv.h"
#ifndef _WIN32
#include "tests/bookstore/markpeer.h"
#endif

namespace {

// The form elements for onsgmls; the wrapper FORMS exists only for the peer.
const char *const DTD = "<!DOCTYPE FORMS [\n"
                        "<!ELEMENT FORMS - O (FUNCTION*)>\n"
                        "<!ELEMENT FUNCTION - O (FIELD*, QUERY?)>\n"
                        "<!ATTLIST FUNCTION name CDATA #IMPLIED>\n"
                        "<!ELEMENT FIELD - O EMPTY>\n"
                        "<!ATTLIST FIELD variable CDATA #IMPLIED title CDATA #IMPLIED>\n"
                        "<!ELEMENT QUERY - - RCDATA>\n"
                        "]>\n<FORMS>\n";

// Owns the forms that _read stores here and deletes them when it goes out of scope, so pass it by
// reference: a copy would delete the same forms twice. The -1 differs from the statuses the tests
// expect, so a status that was not set shows up.
struct Read {
    int status = -1;
    std::vector<std::string> names;
    std::vector<int> reports;
    SearchForms *forms = nullptr;
    ~Read() { delete forms; }
};

// Use a fresh Read for each call: forms is overwritten without deleting what it held, and names
// are appended to those already there.
void _read(Read &r, const std::string &path)
{
    // The standard form's texts come from the locale's messages.
    ERRsetMessagesFile(TESTsourcePath("sample/data/config/C/MSGS.TXT").c_str());
    Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
    BookTestReports reports;
    r.forms = SearchForms::read(&r.status, nullptr, path.c_str(), names);
    // The list counts from 1, so the loop runs through ILISTcount itself. The names become
    // std::string copies here because the list is destroyed before the caller looks at them.
    for (int i = 1; i <= ILISTcount(names); i++) r.names.push_back(ILISTnameAt(names, i));
    r.reports = reports.numbers;
    ILISTdestroy(names);
}

// One form file with the result expected from the reader. The same entries serve the reader test
// and the comparison with onsgmls.
struct Fixture {
    const char *name;
    std::string text;
    bool validForPeer; // onsgmls accepts it with the DTD
    // In this table 35 goes with the files that leave only the standard form; a file with at least
    // one usable form gives 0 even if others in it were dropped.
    int status;
    // Empty does not mean "no forms": it marks the fixture that overruns the form limit, where the
    // test checks the count and the last name instead.
    std::vector<std::string> names;
    // Compared as a whole vector, so both the order and the repeats matter.
    std::vector<int> reports;
};

// FUNCTION is left unclosed on purpose: the DTD lets its end tag be omitted, so the next FUNCTION
// or the end of the file closes it. For n = 2 the text holds F1 and F2.
std::string _manyForms(int n)
{
    std::string t;
    for (int i = 1; i <= n; i++)
        t += "<FUNCTION name=F" + std::to_string(i) + "><FIELD variable=v title=V><QUERY>$v</QUERY>\n";
    return t;
}

// Other tests pick entries by position: [0] must stay the Subject form with two fields, and [3]
// the file that drops NoQ and keeps Good. Append new fixtures at the end.
const std::vector<Fixture> &_fixtures()
{
    static const std::vector<Fixture> f = {
        {"one valid form",
         "<FUNCTION name=Subject>\n<FIELD variable=name title=Name>\n<FIELD variable=year title=\"Year\">\n"
         "<QUERY>$name and $year</QUERY>\n</FUNCTION>\n",
         true, 0, {"Standard", "Subject"}, {}},
        {"a form without a name",
         "<FUNCTION><FIELD variable=a title=A><QUERY>$a</QUERY></FUNCTION>\n", true, 0, {"Standard", "unnamed"},
         {SRCH_ERR_NO_NAME}},
        {"only a query", "<FUNCTION name=Bare><QUERY>word</QUERY></FUNCTION>\n", true, 35, {"Standard"},
         {SRCH_ERR_NO_FIELDS}},
        {"fields without a query, then a good form",
         "<FUNCTION name=NoQ><FIELD variable=a title=A></FUNCTION>\n"
         "<FUNCTION name=Good><FIELD variable=a title=A><QUERY>$a</QUERY></FUNCTION>\n",
         true, 0, {"Standard", "Good"}, {SRCH_ERR_NO_TEMPLATE}},
        {"fields without a query as the last form",
         "<FUNCTION name=Good><FIELD variable=a title=A><QUERY>$a</QUERY></FUNCTION>\n"
         "<FUNCTION name=NoQ><FIELD variable=a title=A></FUNCTION>\n",
         true, 0, {"Standard", "Good"}, {SRCH_ERR_NO_TEMPLATE}},
        {"a stray element drops the open form",
         "<FUNCTION name=Bad><FIELD variable=a title=A><B>x</B><QUERY>$a</QUERY></FUNCTION>\n"
         "<FUNCTION name=Good><FIELD variable=a title=A><QUERY>$a</QUERY></FUNCTION>\n",
         false, 0, {"Standard", "Good"}, {SRCH_ERR_STRAY, SRCH_ERR_STRAY}}, // the element and its text
        {"a query outside a function", "<QUERY>lost</QUERY>\n", false, 35, {"Standard"},
         {SRCH_ERR_STRAY, SRCH_ERR_STRAY}},
        {"a 49th form ends the reading", _manyForms(50), true, 0, {}, {}},
    };
    return f;
}

} // namespace

// Each fixture overwrites the same forms.qrs, which works because _read has finished with the file
// before the next round.
TEST(SrchFormTest, FixturesGiveTheirFormsAndReports)
{
    std::string dir = TESTscratchDir("srchform");
    for (const Fixture &f : _fixtures()) {
        SCOPED_TRACE(f.name);
        std::string path = TESTjoin(dir, "forms.qrs");
        ASSERT_TRUE(TESTwriteFile(path, f.text));
        Read r;
        _read(r, path);
        // Must hold for the status 35 fixtures too: the standard form is there even when the file
        // gives nothing usable.
        ASSERT_NE(nullptr, r.forms);
        EXPECT_EQ(f.status, r.status);
        if (f.names.empty()) {
            // Standard + 47 of the file: the 48th FUNCTION of the file would be the 49th form.
            ASSERT_EQ((size_t)SRCH_FORMS_MAX, r.names.size());
            EXPECT_EQ(SRCH_FORMS_MAX, r.forms->count);
            EXPECT_EQ("F47", r.names.back());
        } else {
            EXPECT_EQ(f.names, r.names);
            EXPECT_EQ((int)f.names.size(), r.forms->count);
        }
        std::vector<int> got = r.reports;
        // Also covers the fixture over the limit, whose expected list is empty: the surplus forms
        // are left out without a report.
        EXPECT_EQ(f.reports, got);
    }
}

// Index 0 is the standard form and the file's forms follow from 1. Titles are stored with the
// separator added, so title=Name in the file is read back as "Name:".
TEST(SrchFormTest, FieldsTitlesAndTemplatesOfAForm)
{
    std::string dir = TESTscratchDir("srchform");
    std::string path = TESTjoin(dir, "forms.qrs");
    ASSERT_TRUE(TESTwriteFile(path, _fixtures()[0].text));
    Read r;
    _read(r, path);
    ASSERT_EQ(0, r.status);
    int status = -1;
    SearchForm *standard = r.forms->form(&status, 0);
    ASSERT_NE(nullptr, standard);
    EXPECT_STREQ("$query", standard->query);
    EXPECT_STREQ("query", ILISTnameAt(standard->fields, 1));
    EXPECT_STREQ("Find:", (const char *)ILISTdataAt(standard->fields, 1));
    EXPECT_EQ(':', r.forms->separator);
    SearchForm *subject = r.forms->form(&status, 1);
    ASSERT_NE(nullptr, subject);
    EXPECT_STREQ("Subject", subject->name);
    EXPECT_STREQ("$name and $year", subject->query);
    ASSERT_EQ(2, subject->fieldCount);
    EXPECT_STREQ("name", ILISTnameAt(subject->fields, 1));
    EXPECT_STREQ("Name:", (const char *)ILISTdataAt(subject->fields, 1));
    EXPECT_STREQ("Year:", (const char *)ILISTdataAt(subject->fields, 2));
    // Two forms take indexes 0 and 1, so 2 is the first index past the end: the result is null,
    // with status 2.
    EXPECT_EQ(nullptr, r.forms->form(&status, 2));
    EXPECT_EQ(2, status);

    // A title that ends with the separator keeps it single.
    ASSERT_TRUE(TESTwriteFile(path, "<FUNCTION name=S><FIELD variable=n title=\"Name:\"><QUERY>$n</QUERY>\n"));
    // A second Read, since reusing r would lose the forms it still owns.
    Read r2;
    _read(r2, path);
    ASSERT_EQ(0, r2.status);
    EXPECT_STREQ("Name:", (const char *)ILISTdataAt(r2.forms->form(&status, 1)->fields, 1));
}

TEST(SrchFormTest, MissingOrUnreadableFilesKeepTheStandardForm)
{
    // An empty path, an absent file and a directory all give 35, while a file that opens but holds
    // only white space gives 1. The names list must hold "Standard" in all four cases.
    std::string dir = TESTscratchDir("srchform");
    struct {
        std::string path;
        int status;
    } cases[] = {{"", 35}, {TESTjoin(dir, "absent.qrs"), 35}, {dir, 35}, {TESTjoin(dir, "empty.qrs"), 1}};
    ASSERT_TRUE(TESTwriteFile(TESTjoin(dir, "empty.qrs"), "   \n"));
    for (auto &c : cases) {
        SCOPED_TRACE(c.path);
        Read r;
        _read(r, c.path);
        ASSERT_NE(nullptr, r.forms);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ((std::vector<std::string>{"Standard"}), r.names);
    }
}

#ifndef _WIN32
// The comparison goes one way: what the reader kept must appear in the peer's output, but not the
// reverse. The peer also sees forms the reader drops, such as NoQ, or F48 to F50 beyond the limit.
TEST(SrchFormTest, OnsgmlsReadsTheFixturesAsWeDo)
{
    std::string dir = TESTscratchDir("srchform_peer");
    for (const Fixture &f : _fixtures()) {
        SCOPED_TRACE(f.name);
        std::string path = TESTjoin(dir, "forms.qrs");
        ASSERT_TRUE(TESTwriteFile(path, f.text));
        std::vector<std::string> esis;
        std::string errors;
        ASSERT_TRUE(peerParse(dir, DTD, path, &esis, &errors)) << "onsgmls is not installed (scripts/setup installs it)";
        // For a fixture the DTD rejects, the presence of errors is all that is checked, because
        // its output has no agreed meaning to compare.
        EXPECT_EQ(f.validForPeer, errors.empty()) << errors;
        if (!f.validForPeer) continue;
        // Every query the peer sees is the template of a form we kept or
        // dropped for a reason of ours; compare the kept ones.
        Read r;
        _read(r, path);
        std::vector<std::string> peerQueries, peerNames;
        std::string name;
        for (size_t i = 0; i < esis.size(); i++) {
            // In this output an element's attribute lines come before its "(" line, so the name is
            // held until "(FUNCTION" arrives. The prefix is 12 characters long: "ANAME CDATA
            // Subject" leaves "Subject".
            if (esis[i].rfind("ANAME CDATA ", 0) == 0) name = esis[i].substr(12);
            // Clearing the name keeps a later FUNCTION without one from inheriting it; such a form
            // is recorded as an empty string.
            if (esis[i] == "(FUNCTION") peerNames.push_back(name), name.clear();
            // The text of an element is on a line starting with "-". The bound check comes first
            // so that a "(QUERY" on the last line does not read past the end.
            if (esis[i] == "(QUERY" && i + 1 < esis.size() && esis[i + 1][0] == '-')
                peerQueries.push_back(esisText(esis[i + 1].substr(1)));
        }
        // Starts at 1 because the standard form does not come from the file, so the peer cannot
        // know it.
        for (int k = 1; k < r.forms->count; k++) {
            SearchForm *form = r.forms->forms[k];
            EXPECT_NE(peerQueries.end(), std::find(peerQueries.begin(), peerQueries.end(), form->query));
            // "unnamed" is supplied by the reader for a missing name, and the peer has no such
            // name to match.
            if (std::string(form->name) != "unnamed") {
                EXPECT_NE(peerNames.end(), std::find(peerNames.begin(), peerNames.end(), form->name));
            }
        }
    }
}
#endif

// An empty value is written as one space. Runs of commas count as one when a label is split, so a
// truly empty value between commas would vanish and shift the later ones into the wrong fields. It
// therefore comes back as " ", not "".
TEST(SrchFormTest, LabelsAreBuiltWholeAndTakenBack)
{
    const char *values[] = {"printers", ""};
    char *label = SRCHbuildLabel(1, "Subject", values, 2);
    ASSERT_NE(nullptr, label);
    EXPECT_STREQ("Subject(printers, )", label);
    char *pieces[4] = {};
    // The last argument is the capacity of the array. Each returned piece is a separate allocation
    // that the caller frees.
    ASSERT_EQ(2, SRCHlabelPieces(label, false, pieces, 4));
    EXPECT_STREQ("printers", pieces[0]);
    EXPECT_STREQ(" ", pieces[1]);
    for (int i = 0; i < 2; i++) OSfree(pieces[i]);
    OSfree(label);

    // A label longer than 255 characters stays whole.
    std::string longValue(400, 'x');
    const char *longValues[] = {longValue.c_str(), "b"};
    label = SRCHbuildLabel(2, "Long", longValues, 2);
    EXPECT_EQ("Long(" + longValue + ",b)", std::string(label));
    OSfree(label);

    struct {
        const char *label;
        bool standard;
        std::vector<std::string> pieces;
    } cases[] = {
        {"Subject(a,,b)", false, {"a", "b"}},       // runs of commas count as one
        {"Subject(a,b,c,d,e)", false, {"a", "b", "c", "d"}}, // extra pieces dropped (max 4)
        {"Subject(x, y)", false, {"x", " y"}},
        {"plain text (with parens)", true, {"plain text (with parens)"}},
        {"NoParens", false, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        char *p[4] = {};
        // With the standard flag set the label is one piece, parentheses and all. Without it, a
        // label lacking parentheses gives 0 pieces, so the loop below frees nothing.
        int n = SRCHlabelPieces(c.label, c.standard, p, 4);
        std::vector<std::string> got;
        for (int i = 0; i < n; i++) got.push_back(p[i]), OSfree(p[i]);
        EXPECT_EQ(c.pieces, got);
    }
    const char *standardValue[] = {"just words"};
    // Form 0 gets no name and no parentheses: its label is the bare value.
    label = SRCHbuildLabel(0, "Standard", standardValue, 1);
    EXPECT_STREQ("just words", label);
    OSfree(label);
}

// "$" inserts the value and "#" inserts it in parentheses. In "$(name)s near #year" the
// parentheses end the variable's name, so "printers" plus the literal "s" gives "printerss", and
// #year gives "(1990)". A backslash keeps the "$" literal, and an unknown variable expands to
// nothing.
TEST(SrchFormTest, TemplatesExpandEveryReference)
{
    const char *vars[] = {"name", "year"};
    const char *vals[] = {"printers", "1990"};
    struct {
        const char *tmpl, *out;
    } cases[] = {
        {"$name and $year", "printers and 1990"},
        {"$(name)s near #year", "printerss near (1990)"},
        {"\\$name costs $unknown.", "$name costs ."},
        {"$query", ""},
    };
    for (auto &c : cases) {
        char *q = SRCHexpandTemplate(c.tmpl, vars, vals, 2);
        ASSERT_NE(nullptr, q);
        EXPECT_STREQ(c.out, q) << c.tmpl;
        OSfree(q);
    }
    // A long value expands whole, beyond the old 255 characters.
    std::string big(900, 'z');
    const char *bigVals[] = {big.c_str(), "1"};
    char *q = SRCHexpandTemplate("#name or $name", vars, bigVals, 2);
    EXPECT_EQ("(" + big + ") or " + big, std::string(q));
    OSfree(q);
}

TEST(SrchFormTest, EveryAllocationFailureIsReportedAndLeaksNothing)
{
    std::string dir = TESTscratchDir("srchform_fault"), path = TESTjoin(dir, "forms.qrs");
    // The two fixtures together give three forms: Standard, Subject and Good, with NoQ dropped.
    // The count of 3 below rests on this.
    ASSERT_TRUE(TESTwriteFile(path, _fixtures()[0].text + _fixtures()[3].text));
    ERRsetMessagesFile(TESTsourcePath("sample/data/config/C/MSGS.TXT").c_str());
    int runs = FAULTeachAllocation([&](int) {
        BookTestReports quiet;
        Ilist *names = ILISTnew(0, 1, nullptr, nullptr);
        int status = -1;
        SearchForms *f = names ? SearchForms::read(&status, nullptr, path.c_str(), names) : nullptr;
        bool ok = f && status == 0 && f->count == 3 && ILISTcount(names) == 3;
        // With no allocation refused the result must be complete. After a refusal, a null result,
        // status 4 or 1, or a complete result are all accepted, but not a short list reported with
        // status 0.
        if (!OSallocsRefused()) EXPECT_TRUE(ok);
        else if (f) {
            EXPECT_TRUE(ok || status == 4 || status == 1) << status; // 1: the tokenizer could not open it
        }
        delete f;
        ILISTdestroy(names);
        return ok;
    });
    // Guards against a loop that ends at once and so tests no failures.
    EXPECT_GT(runs, 5);
}

TEST(SrchFormTest, TextsOfAFormLeakNothingWhenMemoryRunsOut)
{
    const char *vars[] = {"name", "year"};
    // The empty year shows how the two texts differ: the label stores it as a space,
    // "Subject(printers, )", while "#year" in the query becomes "()".
    const char *vals[] = {"printers", ""};
    FAULTeachAllocation([&](int) {
        char *label = SRCHbuildLabel(1, "Subject", vals, 2);
        char *query = SRCHexpandTemplate("$name #year", vars, vals, 2);
        char *pieces[2] = {};
        // The -1 for a missing label keeps ok false and makes the freeing loop below run zero
        // times.
        int n = label ? SRCHlabelPieces(label, false, pieces, 2) : -1;
        // The texts are compared whole, so one cut short by a refused allocation does not count as
        // success.
        bool ok = label && query && n == 2 && std::string(label) == "Subject(printers, )" &&
                  std::string(query) == "printers ()";
        for (int i = 0; i < n; i++) OSfree(pieces[i]);
        OSrelease(label);
        OSrelease(query);
        return ok;
    });
}
