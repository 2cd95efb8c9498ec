// Word family and per-item evaluation of the script library.
#include "style/fnword.h"

#include "core/hash.h"
#include "tests/style/fntest.h"

TEST(FnWord, Table)
{
    // Word numbers and offsets start at 1, and a search that fails gives 0. A negative number
    // counts from the end, so -3 of three words is the first. UNIQWORD drops a word that equals
    // its neighbour without regard to case: "a A b b a" gives "a b a ". SORTWORD compares bytes,
    // which puts B before a.
    FNTESTrun({
        {"WORDS", {"  a  bb c "}, "3", 0},
        {"WORDS", {""}, "0", 0},
        {"WORDS", {"a,b c", ","}, "2", 0},
        {"WORD", {"a bb c", "2"}, "bb", 0},
        {"WORD", {"a bb c", "-1"}, "c", 0},
        {"WORD", {"a bb c", "-3"}, "a", 0},
        {"WORD", {"a bb c", "-4"}, "", 0},
        {"WORD", {"a bb c", "0"}, "", 0},
        {"WORD", {"a bb c", "4"}, "", 0},
        {"WORD", {"a,b c", "2", ","}, "b c", 0},
        {"TOKEN", {"a,b c", ",", "2"}, "b c", 0},
        {"TOKEN", {"a,b c", ","}, "", 0},
        {"WORDINDEX", {"the cat sat", "CAT"}, "5", 0},
        {"WORDINDEX", {"concat", "cat"}, "0", 0},
        {"WORDINDEX", {"the cat", ""}, "0", 0},
        {"WORDNUMBER", {"the cat sat", "sat"}, "3", 0},
        {"WORDNUMBER", {"a;b;c", "c", ";"}, "3", 0},
        {"OFFSETOFWORDN", {" a b", "2"}, "4", 0},
        {"OFFSETOFWORDN", {" a b", "3"}, "0", 0},
        {"GAMUT", {"b", "a b c", "x y z"}, "y", 0},
        {"GAMUT", {"B", "a b c", "x y z"}, "y", 0},
        {"GAMUT", {"d", "a b c", "x y z", "none"}, "none", 0},
        {"GAMUT", {"d", "a b c", "x y z"}, "", 0},
        {"GAMUT", {"c", "a b c", "x y"}, "", 0},
        {"GAMUT", {"b", "a,b", "x,y", "", ","}, "y", 0},
        {"UNIQWORD", {"a A b b a"}, "a b a ", 0},
        {"UNIQWORD", {"a,a,b", ","}, "a,b,", 0},
        {"SORTWORD", {"b B a"}, "B a b ", 0},
        {"SORTWORD", {""}, "", 0},
        {"SORTWORD", {"\xe9 b a b"}, "a b b \xe9 ", 0}, // unsigned bytes, duplicates kept
        {"SORTWORD", {"c;a;b", ";"}, "a;b;c;", 0},
        {"WORDS", {}, "0", FN_ERR_COUNT},
    });
}

// Runs a script with the library on a private evaluator, as a stylesheet would.
static std::string _eval(const char *text)
{
    ScriptEval *eval = SCRnew();
    FNaddBuiltins(eval);
    char out[SCR_RESULT_SIZE];
    // The evaluator is private but the evaluation context is shared, so variables a test has set
    // before the call are seen here. The result lies in out and survives the evaluator's
    // destruction.
    _SCRevaluateText(eval, out, sizeof out, text);
    SCRdestroy(eval);
    return out;
}

TEST(FnWord, MappingEvaluatesPerItem)
{
    BookTestReports reports;
    // Quotes keep the expression from being evaluated as an argument, before ch has a value; the
    // mapping then evaluates it once per item. An inner mapping needs escaped parentheses as well,
    // because the evaluation of the outer expression would otherwise run its calls too early.
    EXPECT_EQ(_eval("MAPCHAR(abc,ch,'TOUPPER(VAR(ch))')"), "ABC");
    EXPECT_EQ(_eval("PICKCHAR(a1b2,ch,'ISNUMBER(VAR(ch))')"), "12");
    EXPECT_EQ(_eval("COUNTCHAR(a1b2,ch,'ISNUMBER(VAR(ch))')"), "2");
    EXPECT_EQ(_eval("COUNTWORD('a bb ccc',w,'GT(LENGTH(VAR(w)),1)')"), "2");
    EXPECT_EQ(_eval("PICKWORD('a bb ccc',w,'GT(LENGTH(VAR(w)),1)')"), "bbccc");
    EXPECT_EQ(_eval("MAPWORD('a;b',w,'CAT([,VAR(w),])',;)"), "[a][b]");
    // A mapping inside the expression uses its own variable.
    EXPECT_EQ(_eval("MAPWORD('ab cd',w,'CAT(MAPCHAR(VAR(w),c,TOUPPER\\(VAR\\(c\\)\\)),-)')"), "AB-CD-");
    EXPECT_TRUE(reports.numbers.empty()) << reports.numbers[0];
    EXPECT_EQ(_eval("MAPCHAR(abc,ch)"), "");
    EXPECT_TRUE(reports.has(FN_ERR_COUNT));
}

TEST(FnWord, ItemVariableIsClearedAfterTheCall)
{
    HashTable *vars = HASHnew(3);
    static const char before[] = "old";
    HASHput(vars, "ch", (intptr_t)before);
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, vars);
    EXPECT_EQ(_eval("MAPCHAR(ab,ch,VAR\\(ch\\))|VAR(ch)|"), "ab||");
    // The mapping empties the variable when it ends and does not put "old" back.
    EXPECT_EQ(HASHget(vars, "ch"), 0);
    _SCRsetContextValues(nullptr, nullptr, nullptr, 0, nullptr);
    HASHdestroy(vars);
    // Without a table one is made for the call and dropped again.
    EXPECT_EQ(_eval("MAPCHAR(ab,ch,VAR\\(ch\\))"), "ab");
    EtBook *book;
    void *index, *v;
    Eid e;
    SCRgetCurrentValues(&book, &index, &e, &v);
    EXPECT_EQ(v, nullptr);
}

TEST(FnWord, MappedResultsStayInTheBuffer)
{
    std::string text(1000, 'a');
    std::string script = "MAPCHAR(" + text + ",c,'CAT(VAR(c),VAR(c))')";
    std::string out = _eval(script.c_str());
    // Doubling 1,000 letters would need 2,000, but the buffer takes 1,023 and the closing zero.
    // The lower bound leaves room for a last item that no longer fits to be dropped whole.
    EXPECT_LE(out.size(), 1023u);
    EXPECT_GE(out.size(), 1020u);
    script = "PICKCHAR(" + text + ",c,1)";
    EXPECT_EQ(_eval(script.c_str()), text);
}
