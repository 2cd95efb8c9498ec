// Logic, comparison and arithmetic family of the script library, as case tables.
#include "style/fnlogic.h"

#include "tests/style/fntest.h"

// These rows fix which texts count as false: the empty text, "false" in any case, blanks, a lone
// dot, and a text whose leading number is a plain zero, such as "0.0" or " 0 ". A signed "-0"
// counts as true, and so do words like "no" and "OFF".
TEST(FnLogic, TruthTests)
{
    // A report of 0 in a row means that no report at all may arrive, so a stray one fails the
    // case. A wrong argument count still runs the function, which is why NOT without arguments
    // expects both TRUE and FN_ERR_COUNT. ISNUMBER accepts the empty text but rejects "-1", so it
    // doesn't tell how a comparison will treat a text.
    FNTESTrun({
        {"NOT", {"0"}, "TRUE", 0},
        {"NOT", {""}, "TRUE", 0},
        {"NOT", {"false"}, "TRUE", 0},
        {"NOT", {"."}, "TRUE", 0},
        {"NOT", {"-0"}, "FALSE", 0},
        {"NOT", {"no"}, "FALSE", 0},
        {"NOT", {}, "TRUE", FN_ERR_COUNT},
        {"ISTRUE", {"false"}, "FALSE", 0},
        {"ISTRUE", {"0.0"}, "FALSE", 0},
        {"ISTRUE", {" "}, "FALSE", 0},
        {"ISTRUE", {"."}, "FALSE", 0},
        {"ISTRUE", {"FaLsE"}, "FALSE", 0},
        {"ISTRUE", {"-0"}, "TRUE", 0},
        {"ISTRUE", {"x"}, "TRUE", 0},
        {"ISTRUE", {"OFF"}, "TRUE", 0},
        {"ISTRUE", {" 0 "}, "FALSE", 0},
        {"ISTRUE", {"0 1"}, "FALSE", 0}, // the leading number is 0
        {"ISEMPTY", {""}, "TRUE", 0},
        {"ISNULL", {"x"}, "FALSE", 0},
        {"ISNUMBER", {""}, "TRUE", 0},
        {"ISNUMBER", {"1.5 "}, "TRUE", 0},
        {"ISNUMBER", {"-1"}, "FALSE", 0},
        {"AND", {"1", "x"}, "TRUE", 0},
        {"AND", {"1", "0"}, "FALSE", 0},
        {"XOR", {"1", "1"}, "FALSE", 0},
        {"XOR", {"1", ""}, "TRUE", 0},
        {"OR", {""}, "FALSE", FN_ERR_COUNT},
        {"OR", {"", "y"}, "TRUE", 0},
        {"CONTAINS", {"Chapter", "APT"}, "TRUE", 0},
        {"CONTAINS", {"Chapter", "APT", "1"}, "FALSE", 0},
        {"CONTAINS", {"Chapter", "apt", "1"}, "TRUE", 0},
        {"CONTAINS", {"Chapter", ""}, "FALSE", 0},
    });
}

// A comparison is numeric when both sides read as whole numbers or decimals, otherwise it goes
// character by character. So "10" is not less than "9", but it is less than "9a", because the
// letter turns both into text and "1" sorts before "9". Text ignores case unless the third
// argument is true.
TEST(FnLogic, Comparisons)
{
    // The two rows near zero and one show single precision at work. 1e-50 is too small for a float
    // and becomes 0, while 1.0000001 still lands on the float just above 1 and stays different.
    FNTESTrun({
        {"EQ", {"10", "10.0"}, "TRUE", 0},
        {"EQ", {"", "0"}, "TRUE", 0},
        {"LT", {"10", "9"}, "FALSE", 0},
        {"LT", {"10", "9a"}, "TRUE", 0},
        {"EQ", {"a", "A"}, "TRUE", 0},
        {"EQ", {"a", "A", "1"}, "FALSE", 0},
        {"NE", {"a", "b"}, "TRUE", 0},
        {"LE", {"2", "2"}, "TRUE", 0},
        {"GT", {"b", "A"}, "TRUE", 0},
        {"GE", {"abc", "ab"}, "TRUE", 0},
        {"LT", {"ab", "abc", "1"}, "TRUE", 0},
        {"GT", {"\xe9", "a", "1"}, "TRUE", 0}, // unsigned bytes
        {"EQ", {"0." + std::string(49, '0') + "1", "0"}, "TRUE", 0}, // below single precision
        {"EQ", {"1.0000001", "1"}, "FALSE", 0},
        // Negative numbers compare as numbers.
        {"LT", {"-5", "-3"}, "TRUE", 0},
        {"GT", {"-5", "-30"}, "TRUE", 0},
        {"LT", {" -2", "1"}, "TRUE", 0},
        {"EQ", {"-0", "0"}, "TRUE", 0},
        {"LT", {"-", "0"}, "TRUE", 0}, // a lone minus is text: "-" before "0"
        {"LT", {"-5a", "-3"}, "FALSE", 0}, // text: "5" after "3"
        {"LT", {"- 5", "-3"}, "TRUE", 0},  // text: " " before "3"
        {"GT", {"-.5", "-1"}, "TRUE", 0},
        {"LT", {"--5", "0"}, "TRUE", 0},   // text
    });
}

// SWITCH compares its value with each case regardless of letter case, and an empty text or
// "default" in any case marks the fallback. Without a fallback, an unmatched value gives an empty
// result and no report.
TEST(FnLogic, Choices)
{
    // ARG counts choices from 1, and negative numbers count from the end, so -1 of three is "c"
    // and -4 still gives the first. Index 0 picks the first choice that isn't a false text: "" and
    // "0" are passed over for "x".
    FNTESTrun({
        {"IF", {"0", "yes", "no"}, "no", 0},
        {"IF", {"x", "yes", "no"}, "yes", 0},
        {"IF", {"x", "yes"}, "yes", FN_ERR_COUNT},
        {"IF", {"", "yes"}, "", FN_ERR_COUNT},
        {"SWITCH", {"a", "a", "1", "b", "2", "DEFAULT", "0"}, "1", 0},
        {"SWITCH", {"A", "a", "1", "b", "2", "DEFAULT", "0"}, "1", 0},
        {"SWITCH", {"b", "a", "1", "b", "2", "DEFAULT", "0"}, "2", 0},
        {"SWITCH", {"c", "a", "1", "b", "2", "DEFAULT", "0"}, "0", 0},
        {"SWITCH", {"c", "a", "1", "b", "2", "", "0"}, "0", 0},
        {"SWITCH", {"c", "a", "1", "b", "2", "default", "0"}, "0", 0},
        // Value and pairs without a default are well formed and report nothing.
        {"SWITCH", {"b", "a", "1", "b", "2"}, "2", 0},
        {"SWITCH", {"c", "a", "1", "b", "2"}, "", 0},
        {"SWITCH", {"b", "a", "1", "b", "2", "c", "3"}, "2", 0},
        // A dangling case or a marker with pairs missing is malformed.
        {"SWITCH", {"b", "a", "1", "b", "2", "c"}, "2", FN_ERR_SWITCH},
        {"SWITCH", {"z", "a", "1", "b", "DEFAULT", "0"}, "0", FN_ERR_SWITCH},
        {"SWITCH", {"a", "a", "1"}, "1", FN_ERR_COUNT},
        {"SWITCH", {"a", "b", "1", "a"}, "", FN_ERR_COUNT},
        {"ARG", {"2", "a", "b", "c"}, "b", 0},
        {"ARG", {"-1", "a", "b", "c"}, "c", 0},
        {"ARG", {"0", "", "0", "x"}, "x", 0},
        {"ARG", {"5", "", ""}, "", 0},
        {"ARG", {"-4", "a", "b", "c"}, "a", 0},
    });
}

// Results are written with six significant digits, so 1000000 plus 1 comes out as "1e+06".
// Products and differences beyond the range of a float become "inf" or "-inf", as 1e30 times 1e30
// shows.
TEST(FnLogic, Arithmetic)
{
    // DIV passes over a zero divisor, so 10, 0, 4 gives 10 / 4 = 2.5, and an empty first operand
    // stands for 1. MOD takes the sign of its dividend; the row with -2147483648 and -1 matters
    // because that division overflows 32 bits in plain C. PAYMENT assumes 12 payments a year: 1200
    // at rate 0 over one year is 1200 / 12 = 100.
    FNTESTrun({
        {"ADD", {"1000000", "1"}, "1e+06", 0},
        {"ADD", {"0.1", "0.2"}, "0.3", 0},
        {"SUM", {"1", "2", "3.5"}, "6.5", 0},
        {"ADD", {}, "0", 0},
        {"ADD", {"-1.5", "abc"}, "-1.5", 0},
        {"SUB", {"", "5"}, "-5", 0},
        {"SUBT", {"10", "1", "2"}, "7", 0},
        {"DIV", {"10", "0", "4"}, "2.5", 0},
        {"DIV", {"", "4"}, "0.25", 0},
        {"DIV", {"1", "3"}, "0.333333", 0},
        {"MULT", {"0", "5"}, "0", 0},
        {"MULT", {"1.5", "4"}, "6", 0},
        {"MULT", {"1e30", "1e30"}, "inf", 0},
        {"ADD", {"3.4028235e38", "1"}, "3.40282e+38", 0},
        {"SUB", {"", "1e39"}, "-inf", 0},
        {"AVG", {"1", "2"}, "1.5", 0},
        {"AVG", {"", "2"}, "0", 0},
        {"MIN", {"3", "1.5", "2"}, "1.5", 0},
        {"MAX", {"3", "1.5", "12"}, "12", 0},
        {"MAX", {"-3", "-1"}, "-1", 0},
        {"MOD", {"-7", "3"}, "-1", 0},
        {"MOD", {"7", "0"}, "0", 0},
        {"MOD", {"7", "-3"}, "1", 0},
        {"MOD", {"-2147483648", "-1"}, "0", 0},
        {"MOD", {"7"}, "0", FN_ERR_COUNT},
        {"TRUNC", {"-3.7"}, "-3", 0},
        {"INT", {"3.99"}, "3", 0},
        {"TRUNC", {""}, "0.0", 0},
        {"TRUNC", {"1e20"}, "2147483647", 0},
        {"ABS", {"-2"}, "2", 0},
        {"NABS", {"2"}, "-2", 0},
        {"NABS", {"-2"}, "-2", 0},
        {"INCR", {"1.5"}, "2.5", 0},
        {"DECR", {"0"}, "-1", 0},
        {"LOG", {"0"}, "0", 0},
        {"LOG", {"-3"}, "-3", 0},
        {"LOG", {"2.718281828459045"}, "1", 0},
        {"EXP", {"1"}, "2.71828", 0},
        {"EXP", {"0"}, "1", 0},
        {"COMPOUND", {"0.05", "10"}, "1.62889", 0},
        {"ANNUITY", {"0.05", "10"}, "7.72174", 0},
        {"PAYMENT", {"100000", "6", "30"}, "599.551", 0},
        {"PAYMENT", {"100000", "6", "30", "12"}, "599.551", 0},
        {"PAYMENT", {"100000", "6", "30", "0"}, "0", 0},
        {"PAYMENT", {"100000", "6"}, "0", FN_ERR_COUNT},
        {"PAYMENT", {"1200", "0", "1"}, "100", 0},
        {"ANNUITY", {"0", "10"}, "10", 0},
    });
}

TEST(FnLogic, RandomNumbersRepeatForEqualSeeds)
{
    // SRAND answers with the seed it put in force, and both an empty text and 0 select seed 1.
    EXPECT_EQ(FNTESTcall("SRAND", {""}), "1");
    EXPECT_EQ(FNTESTcall("SRAND", {"0"}), "1");
    // The seed is not cut to 16 bits, which would turn 70000 into 4464.
    EXPECT_EQ(FNTESTcall("SRAND", {"70000"}), "70000");
    std::vector<std::string> first, second;
    FNTESTcall("SRAND", {"42"});
    for (int i = 0; i < 20; i++) first.push_back(FNTESTcall("RAND", {""}));
    FNTESTcall("SRAND", {"42"});
    // This run calls RAND without arguments, the first one with an empty argument, so equal lists
    // also show that both forms draw alike.
    for (int i = 0; i < 20; i++) second.push_back(FNTESTcall("RAND", {}));
    EXPECT_EQ(first, second);
    bool varied = false;
    for (int i = 0; i < 200; i++) {
        int32_t r = FNreadInt(FNTESTcall("RAND", {}).c_str());
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 8191);
        if (r != FNreadInt(first[0].c_str())) varied = true;
        // A bound of -6 works like 6 and gives 0 to 5.
        int32_t m = FNreadInt(FNTESTcall("RAND", {"-6"}).c_str());
        EXPECT_GE(m, 0);
        EXPECT_LE(m, 5);
    }
    EXPECT_TRUE(varied);
}
