// The host's expression evaluator: the language as a table of texts and values,
// the texts it rejects, evaluation errors, variables, copies and the noise hook.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "host/Expr.h"

// Counts allocations, to show that evaluation makes none. (g++ takes the free in
// the replaced delete, inlined into callers, for a mismatch with new.)
std::atomic<long> g_allocations{0};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every allocation so the tests below can check that evaluation makes none. The counter
// only needs a total, so relaxed order is enough. A request of zero bytes still asks malloc for
// one, so a size of 0 does not return null and then throw bad_alloc.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced new comes from malloc, so every delete has to end in free to keep the
// pair matched.
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form is replaced as well, so a delete that passes its size also reaches free and never
// the library's own deallocator.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Float pi, used only to state expected values such as asin(1), atan(1) and degToRad(180).
constexpr float kPi = 3.14159265358979f;

// Puts each argument in its own decimal place, so a result shows which values reached the hook.
// noise(1,2,3) gives 1 + 20 + 300 = 321, and noise(Page, Pvel, 0) gives 0.25 + 30 = 30.25, as the
// table expects.
float NoiseStub(float x, float y, float z) {
    return x + 10.0f * y + 100.0f * z;
}

// The controller's variables, declared in its order, with fixed values.
class ExprTest : public ::testing::Test {
protected:
    // Scalars and vectors are numbered apart, each from 0 in declaration order. These slot numbers
    // are what tie the names to the arrays below: Page=0.25, Pvel=3, PEdist=10, PposW=(1,2,3),
    // PposL=(-1,0.5,2).
    void SetUp() override {
        SetExprNoiseFunction(&NoiseStub);
        ASSERT_EQ(expr.defVar(SCALAR_VAR, "Page"), 0);
        ASSERT_EQ(expr.defVar(SCALAR_VAR, "Pvel"), 1);
        ASSERT_EQ(expr.defVar(SCALAR_VAR, "PEdist"), 2);
        ASSERT_EQ(expr.defVar(VECTOR_VAR, "PposW"), 0);
        ASSERT_EQ(expr.defVar(VECTOR_VAR, "PposL"), 1);
    }
    // The noise hook is global. Clearing it keeps the stub from reaching tests that run later.
    void TearDown() override { SetExprNoiseFunction(nullptr); }

    // Passes all three scalars and both vectors. `ans` needs room for three floats whenever the
    // loaded text is a vector.
    int Eval(float* ans) { return expr.eval(ans, 3, scalars, 2, vectors); }

    Expr expr;
    // Values that floats hold exactly, so most expected results, such as Page*2 = 0.5, can be
    // compared closely.
    float scalars[3] = {0.25f, 3.0f, 10.0f};
    Point3 vectors[2] = {{1.0f, 2.0f, 3.0f}, {-1.0f, 0.5f, 2.0f}};
};

// The tolerance is 1e-5 scaled by |expected| but never below 1e-5 in absolute terms. For 4800 it
// is 0.048, and for 0 it is 1e-5.
void ExpectNear(float expected, float actual, const char* text) {
    EXPECT_NEAR(actual, expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << text;
}

struct ScalarCase {
    const char* text;
    float value;
};

TEST_F(ExprTest, ScalarTextsEvaluateToTheirValues) {
    // Copies of scalars[0] and scalars[1], so the sin case works out its expected value with the
    // same float arithmetic.
    const float age = 0.25f, speed = 3.0f;
    const ScalarCase cases[] = {
        // numbers and arithmetic, precedence and associativity
        {"1", 1},
        {"  1 +\t2\n", 3},
        {".5", 0.5f},
        {"1.5e2", 150},
        {"2E-1", 0.2f},
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"10-4-3", 3},
        {"8/4/2", 1},
        {"2/2*3", 3},
        {"2^3^2", 512},
        {"-2^2", -4},
        {"2^-1", 0.5f},
        {"2*3^2", 18},
        {"-3*-2", 6},
        {"--3", 3},
        {"+3", 3},
        {"2 - - 3", 5},
        {"((((1))))", 1},
        // comparisons and logic yield 1 or 0 and bind looser than arithmetic
        {"1<2", 1},
        {"2<1", 0},
        {"1<=1", 1},
        {"1>=2", 0},
        {"2>1", 1},
        {"3=3", 1},
        {"3=4", 0},
        {"1+1=2", 1},
        {"1+2<4", 1},
        {"1|0", 1},
        {"0|0", 0},
        {"1&0", 0},
        {"2&3", 1},
        {"1<2&2<3", 1},
        {"0&0|1", 1},
        {"1|0&0", 1},
        {"1<2<3", 1},
        // variables
        {"Page*2", 0.5f},
        {"Pvel*Pvel - PEdist", -1},
        {"Page*2+sin(Pvel)*0.5", age * 2 + std::sin(speed) * 0.5f},
        // vectors: dot, cross, components counted from 0, scalar times vector
        {"[1,2,3].[4,5,6]", 32},
        {"comp([1,2,3] X [4,5,6], 0)", -3},
        {"comp([1,2,3] X [4,5,6], 1)", 6},
        {"comp([1,2,3] X [4,5,6], 2)", -3},
        {"[1,0,0] X [0,1,0] . [0,0,1]", 1},
        {"2*[1,2,3].[1,1,1]", 12},
        {"comp(PposW, 2)", 3},
        {"comp(PposW, 1.9)", 2},
        {"comp(PposW, Page*4)", 2},
        {"PposW.PposL", 6},
        {"comp(2*PposW, 1)", 4},
        {"comp(PposW*2, 0)", 2},
        {"comp(PposW/2, 2)", 1.5f},
        {"comp(-PposW, 0)", -1},
        {"comp(PposW - PposL, 0)", 2},
        {"comp(PposW + PposL, 1)", 2.5f},
        {"comp([Page, Pvel, PEdist], 2)", 10},
        {"length([3,4,0])", 5},
        {"length(PposW X PposW)", 0},
        {"comp(unit([0,0,5]), 2)", 1},
        // functions and constants
        {"sin(pi/2)", 1},
        {"cos(0)", 1},
        {"tan(0)", 0},
        {"asin(1)", kPi / 2},
        {"acos(1)", 0},
        {"atan(1)", kPi / 4},
        {"sinh(0)", 0},
        {"cosh(0)", 1},
        {"tanh(0)", 0},
        {"ln(e)", 1},
        {"log(1000)", 3},
        {"exp(0)", 1},
        {"sqrt(16)", 4},
        {"abs(-2.5)", 2.5f},
        {"ceil(1.2)", 2},
        {"floor(-1.2)", -2},
        {"degToRad(180)", kPi},
        {"radToDeg(pi)", 180},
        {"min(2,3)", 2},
        {"max(2,3)", 3},
        {"pow(2,10)", 1024},
        {"mod(7,3)", 1},
        {"mod(-7,3)", -1},
        {"TPS", 4800},
        {"TPS/160", 30},
        {"noise(1,2,3)", 321},
        {"noise(Page, Pvel, 0)", 30.25f},
        // conditionals
        {"if(1,2,3)", 2},
        {"if(0,2,3)", 3},
        {"if(Page>0.5, 1, 2)", 2},
        {"if(Page<0.5, Pvel, PEdist)", 3},
        {"if(Page=0.25, 1, 2)", 1},
        {"if(Page, 7, 8)", 7},
        {"if(Page-Page, 7, 8)", 8},
        {"if(if(0, 1, Page<1), 5, 6)", 5},
        {"if(if(1, 0, Page<1), 5, 6)", 6},
        {"if(0/0 < 1, 1, 2)", 2},
        {"if(0/0, 1, 2)", 1},
        {"if(1, 1, comp(PposW, 7))", 1},
        {"comp(vif(Page<1, PposW, PposL), 0)", 1},
        {"comp(vif(0, PposW, PposL), 0)", -1},
        {"1 + if(Page>0, 2, 3) * 2", 5},
        // a conditional that must branch (comp may fail) ending in what could be fused
        {"if(if(1, comp(PposW,0)-1, Page<1), 5, 6)", 6},
        {"if(Page<1, comp(PposW,0), Pvel*3) + 1", 2},
        {"if(Page>1, comp(PposW,0), Pvel*3) + 1", 10},
        {"if(1, 2, noise(1,2,3))", 2},
        // products joined with a sum or difference
        {"Page*2 + Pvel", 3.5f},
        {"Pvel + Page*2", 3.5f},
        {"Page*2 - Pvel", -2.5f},
        {"Pvel - Page*2", 2.5f},
        {"Page*Pvel - Pvel*PEdist", -29.25f},
        {"Page*4 + 1 - Pvel*PEdist + 2", -26},
        {"2*3 + Page", 6.25f},
    };
    // SCOPED_TRACE names the text in any failure. ASSERT stops at the first text that fails to
    // load or evaluate, and the error position is printed with it.
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(expr.load(c.text), EXPR_NORMAL) << "at " << expr.getErrorPos();
        EXPECT_EQ(expr.getExprType(), SCALAR_EXPR);
        // A sentinel, so an evaluation that reports success but writes nothing cannot pass by
        // accident.
        float ans = -12345.0f;
        ASSERT_EQ(Eval(&ans), EXPR_NORMAL);
        ExpectNear(c.value, ans, c.text);
    }
}

TEST_F(ExprTest, VectorTextsFillThreeFloats) {
    const struct {
        const char* text;
        Point3 value;
    } cases[] = {
        {"PposW", {1, 2, 3}},
        {"[Page, Pvel, PEdist]", {0.25f, 3.0f, 10.0f}},
        {"[1,2,3] X [4,5,6]", {-3, 6, -3}},
        {"2*PposW + PposL", {1.0f, 4.5f, 8.0f}},
        {"PposW*Page - PposL/2", {0.75f, 0.25f, -0.25f}},
        {"unit([0,3,4])", {0.0f, 0.6f, 0.8f}},
        {"unit([0,0,0])", {0, 0, 0}},
        {"vif(Pvel>2, PposW, [0,0,0])", {1, 2, 3}},
        {"-(PposW X PposL)", {-2.5f, 5.0f, -2.5f}},
        {"[comp(PposL,2), 0, -Page] * TPS", {9600.0f, 0.0f, -1200.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(expr.load(c.text), EXPR_NORMAL) << "at " << expr.getErrorPos();
        EXPECT_EQ(expr.getExprType(), VECTOR_EXPR);
        // A fourth float holds the sentinel -7, to check that a vector result writes exactly three
        // floats.
        float ans[4] = {-1, -1, -1, -7};
        ASSERT_EQ(Eval(ans), EXPR_NORMAL);
        for (int i = 0; i < 3; ++i) ExpectNear(c.value[i], ans[i], c.text);
        EXPECT_EQ(ans[3], -7.0f); // nothing beyond the vector
    }
}

TEST_F(ExprTest, BadTextsFailToLoadAndLeaveNothingToEvaluate) {
    const struct {
        const char* text;
        int error;
    } cases[] = {
        {"", EXPR_EMPTY},
        {" \t\n", EXPR_EMPTY},
        {"1+", EXPR_SYNTAX},
        {"(1", EXPR_SYNTAX},
        {"1)", EXPR_SYNTAX},
        {"1 2", EXPR_SYNTAX},
        {"2x", EXPR_SYNTAX},
        {"1==1", EXPR_SYNTAX},
        {"1!=2", EXPR_SYNTAX},
        {"Page(1)", EXPR_SYNTAX},
        {"e(1)", EXPR_SYNTAX},
        {"#", EXPR_SYNTAX},
        {"sin", EXPR_SYNTAX},
        {"sin 1", EXPR_SYNTAX},
        {"[1,2]", EXPR_SYNTAX},
        {"[1,2,3,4]", EXPR_SYNTAX},
        {"1.", EXPR_SYNTAX},
        {"foo", EXPR_UNKNOWN_NAME},
        {"foo(1)", EXPR_UNKNOWN_NAME},
        {"page", EXPR_UNKNOWN_NAME},
        {"Sin(1)", EXPR_UNKNOWN_NAME},
        {"aXb", EXPR_UNKNOWN_NAME},
        {"X", EXPR_UNKNOWN_NAME},
        {"PposW+1", EXPR_TYPE_MISMATCH},
        {"1-PposW", EXPR_TYPE_MISMATCH},
        {"Page.Page", EXPR_TYPE_MISMATCH},
        {"1 X 2", EXPR_TYPE_MISMATCH},
        {"PposW*PposW", EXPR_TYPE_MISMATCH},
        {"1/PposW", EXPR_TYPE_MISMATCH},
        {"PposW^2", EXPR_TYPE_MISMATCH},
        {"PposW<1", EXPR_TYPE_MISMATCH},
        {"PposW&1", EXPR_TYPE_MISMATCH},
        {"sin(PposW)", EXPR_TYPE_MISMATCH},
        {"length(1)", EXPR_TYPE_MISMATCH},
        {"comp(1, 0)", EXPR_TYPE_MISMATCH},
        {"comp(PposW, PposL)", EXPR_TYPE_MISMATCH},
        {"if(1, PposW, PposL)", EXPR_TYPE_MISMATCH},
        {"if(1, 2, PposL)", EXPR_TYPE_MISMATCH},
        {"vif(1, 1, 2)", EXPR_TYPE_MISMATCH},
        {"vif(PposW, PposW, PposL)", EXPR_TYPE_MISMATCH},
        {"[PposW, 1, 2]", EXPR_TYPE_MISMATCH},
        {"sin()", EXPR_ARGUMENT_COUNT},
        {"sin(1,2)", EXPR_ARGUMENT_COUNT},
        {"min(1)", EXPR_ARGUMENT_COUNT},
        {"noise(1,2)", EXPR_ARGUMENT_COUNT},
        {"if(1,2)", EXPR_ARGUMENT_COUNT},
        {"if(1,2,3,4)", EXPR_ARGUMENT_COUNT},
        {"1e39", EXPR_BAD_NUMBER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Loading a good text first means there is always a program present, so the checks below
        // show that a failed load throws the old program away.
        ASSERT_EQ(expr.load("1"), EXPR_NORMAL);
        EXPECT_EQ(expr.load(c.text), c.error);
        // The text is kept for the error message; the old program is gone.
        EXPECT_STREQ(expr.getExprStr(), c.text);
        // Type 0 means nothing is loaded: neither SCALAR_EXPR nor VECTOR_EXPR.
        EXPECT_EQ(expr.getExprType(), 0);
        EXPECT_GE(expr.getErrorPos(), 0);
        float ans = 42.0f;
        // After any failed load, evaluation reports EXPR_NOT_LOADED and leaves the answer at 42.
        EXPECT_EQ(Eval(&ans), EXPR_NOT_LOADED);
        EXPECT_EQ(ans, 42.0f);
    }
}

// Positions are zero-based character offsets. In "1 + foo" the name starts at 4. In "Page * PposW
// + 1" the mismatch is reported at the '+' (offset 13). In "(1 + 2" the missing ')' is found at
// the end of the text (offset 6). A successful load resets the position to -1.
TEST_F(ExprTest, ErrorPositionPointsAtTheOffendingToken) {
    EXPECT_EQ(expr.load("1 + foo"), EXPR_UNKNOWN_NAME);
    EXPECT_EQ(expr.getErrorPos(), 4);
    EXPECT_EQ(expr.load("Page * PposW + 1"), EXPR_TYPE_MISMATCH);
    EXPECT_EQ(expr.getErrorPos(), 13);
    EXPECT_EQ(expr.load("(1 + 2"), EXPR_SYNTAX);
    EXPECT_EQ(expr.getErrorPos(), 6);
    EXPECT_EQ(expr.load("Page"), EXPR_NORMAL);
    EXPECT_EQ(expr.getErrorPos(), -1);
}

TEST_F(ExprTest, NestingAndLengthLimitsAreParseErrors) {
    // Builds `depth` copies of `open`, then "1", then `depth` copies of `close`. An empty `close`
    // leaves every opening unclosed.
    auto nested = [](int depth, const char* open, const char* close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += "1";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    // ExprMaxDepth levels of parentheses still load, and one more is rejected as too deep.
    EXPECT_EQ(expr.load(nested(ExprMaxDepth, "(", ")").c_str()), EXPR_NORMAL);
    EXPECT_EQ(expr.load(nested(ExprMaxDepth + 1, "(", ")").c_str()), EXPR_TOO_DEEP);
    // 10000 pairs make 20001 characters, and TOO_LONG is reported even though the depth limit is
    // also broken. 5000 unclosed '(' make only 5001 characters, so that text fails on depth before
    // the missing ')' is noticed.
    EXPECT_EQ(expr.load(nested(10000, "(", ")").c_str()), EXPR_TOO_LONG);
    EXPECT_EQ(expr.load(nested(5000, "(", "").c_str()), EXPR_TOO_DEEP);
    EXPECT_EQ(expr.load(nested(5000, "sin(", ")").c_str()), EXPR_TOO_LONG);
    EXPECT_EQ(expr.load(nested(3000, "sin(", "").c_str()), EXPR_TOO_DEEP);
    // Vector brackets and right-associative '^' each add a nesting level just as parentheses do.
    // Both texts (12001 and 10001 characters) stay under the length limit and fail on depth.
    EXPECT_EQ(expr.load(nested(2000, "[", ",0,0]").c_str()), EXPR_TOO_DEEP);
    EXPECT_EQ(expr.load(nested(5000, "2^", "").c_str()), EXPR_TOO_DEEP);
    // Nested conditionals up to the same depth load normally.
    EXPECT_EQ(expr.load(nested(ExprMaxDepth, "if(1,", ",0)").c_str()), EXPR_NORMAL);

    // Long flat texts are fine up to the limit: no recursion per operator or sign.
    std::string sum = "Page";
    while (sum.size() + 7 <= static_cast<size_t>(ExprMaxTextLength)) sum += "+Page*1";
    // Each "+Page*1" adds 7 characters and is appended only while the whole text still fits
    // ExprMaxTextLength.
    ASSERT_EQ(expr.load(sum.c_str()), EXPR_NORMAL);
    float ans = 0;
    ASSERT_EQ(Eval(&ans), EXPR_NORMAL);
    // The number of terms is 1 + (size - 4) / 7, and each is worth 0.25. For example,
    // "Page+Page*1+Page*1" has 18 characters, so 1 + 14/7 = 3 terms, which gives 0.75.
    ExpectNear(0.25f * (1 + (sum.size() - 4) / 7), ans, "long sum");
    // 10000 minus signs: an even count, so the value stays 3. The 10001-character text also shows
    // that this length is within the limit.
    std::string signs(10000, '-');
    ASSERT_EQ(expr.load((signs + "3").c_str()), EXPR_NORMAL);
    ASSERT_EQ(Eval(&ans), EXPR_NORMAL);
    EXPECT_EQ(ans, 3.0f);
    // Apart from the leading '1' the text is all spaces, so whitespace counts toward the length
    // limit.
    std::string tooLong(ExprMaxTextLength + 1, ' ');
    tooLong[0] = '1';
    EXPECT_EQ(expr.load(tooLong.c_str()), EXPR_TOO_LONG);
}

TEST_F(ExprTest, EvaluationErrorsLeaveTheAnswerUntouched) {
    float ans = 42.0f;
    Expr fresh;
    // An Expr that was never loaded reports EXPR_NOT_LOADED before looking at the missing values,
    // and its text is empty.
    EXPECT_EQ(fresh.eval(&ans, 0, nullptr), EXPR_NOT_LOADED);
    EXPECT_STREQ(fresh.getExprStr(), "");
    EXPECT_EQ(fresh.getExprType(), 0);

    ASSERT_EQ(expr.load("comp(PposW, Page*12)"), EXPR_NORMAL);
    // Page*12 = 3, one past the last component. -0.12 is rejected too, although truncating it
    // would give 0. NaN is rejected as well.
    EXPECT_EQ(Eval(&ans), EXPR_COMPONENT_RANGE); // index 3
    scalars[0] = -0.01f;
    EXPECT_EQ(Eval(&ans), EXPR_COMPONENT_RANGE);
    scalars[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Eval(&ans), EXPR_COMPONENT_RANGE);
    EXPECT_EQ(ans, 42.0f);
    // Fractional indices are truncated, as comp(PposW, 1.9) reading component 1 showed in the
    // table.
    scalars[0] = 0.2f; // index 2.4 reads component 2
    ASSERT_EQ(Eval(&ans), EXPR_NORMAL);
    EXPECT_EQ(ans, 3.0f);
    // A constant index out of range still loads. The error only appears at evaluation.
    EXPECT_EQ(expr.load("comp(PposW, 3)"), EXPR_NORMAL);
    EXPECT_EQ(Eval(&ans), EXPR_COMPONENT_RANGE);

    // Too few values for the variables the text uses, or nowhere to put the answer.
    ASSERT_EQ(expr.load("PEdist + comp(PposL, 0)"), EXPR_NORMAL);
    ans = 42.0f;
    // PEdist is scalar slot 2 and PposL is vector slot 1. So two scalars or one vector are too
    // few, and so are null arrays or a null answer pointer.
    EXPECT_EQ(expr.eval(&ans, 2, scalars, 2, vectors), EXPR_MISSING_VALUES);
    EXPECT_EQ(expr.eval(&ans, 3, scalars, 1, vectors), EXPR_MISSING_VALUES);
    EXPECT_EQ(expr.eval(&ans, 3, nullptr, 2, vectors), EXPR_MISSING_VALUES);
    EXPECT_EQ(expr.eval(&ans, 3, scalars, 2, nullptr), EXPR_MISSING_VALUES);
    EXPECT_EQ(expr.eval(nullptr, 3, scalars, 2, vectors), EXPR_MISSING_VALUES);
    EXPECT_EQ(ans, 42.0f);
    // Only the slots the text uses count.
    ASSERT_EQ(expr.load("Page"), EXPR_NORMAL);
    // "Page" uses only scalar slot 0, so one scalar and no vectors are enough.
    EXPECT_EQ(expr.eval(&ans, 1, scalars), EXPR_NORMAL);
}

TEST_F(ExprTest, DivisionByZeroAndDomainErrorsFollowIEEE) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1/Page", 4.0f},
        {"1/(Page-Page)", std::numeric_limits<float>::infinity()},
        {"-1/0", -std::numeric_limits<float>::infinity()},
        {"ln(0)", -std::numeric_limits<float>::infinity()},
    };
    float ans = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(expr.load(c.text), EXPR_NORMAL) << c.text;
        ASSERT_EQ(Eval(&ans), EXPR_NORMAL) << c.text;
        EXPECT_EQ(ans, c.value) << c.text;
    }
    // Each of these gives NaN rather than an error code. min and max pass a NaN argument on, and
    // Page/(Page-Page)*0 is infinity times zero.
    for (const char* text : {"0/0", "sqrt(-1)", "mod(1, 0)", "acos(2)", "Page/(Page-Page)*0", "min(0/0, 1)",
                             "max(1, 0/0)", "comp(PposW/0*0, 1)"}) {
        ASSERT_EQ(expr.load(text), EXPR_NORMAL) << text;
        ASSERT_EQ(Eval(&ans), EXPR_NORMAL) << text;
        EXPECT_TRUE(std::isnan(ans)) << text;
    }
}

TEST_F(ExprTest, FoldedConstantsAgreeWithEvaluationToTheBit) {
    // The same text once with literal operands (folded at load) and once with
    // variables (computed at evaluation) must give identical floats.
    const char* shapes[] = {"A+B",
                            "A-B",
                            "A*B",
                            "A/B",
                            "A^B",
                            "sin(A)*cos(B)",
                            "tan(A)",
                            "atan(B)",
                            "asin(A/10)",
                            "acos(B/10)",
                            "sinh(A)",
                            "cosh(B)",
                            "tanh(A)",
                            "ln(B)",
                            "log(B)",
                            "exp(A)",
                            "sqrt(B)",
                            "abs(A)",
                            "ceil(A)",
                            "floor(B)",
                            "degToRad(A)",
                            "radToDeg(B)",
                            "min(A,B)",
                            "max(A,B)",
                            "pow(B,A)",
                            "mod(A,B)",
                            "A<B",
                            "A>=B",
                            "A=B",
                            "A&B|A",
                            "length([A,B,A*B])",
                            "comp(unit([A,B,1]),1)",
                            "[A,B,1].[B,A,2]",
                            "comp([A,1,B] X [B,A,1],2)",
                            "if(A<B,A,B)"};
    // A fixed seed, so any disagreement can be reproduced.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<float> dist(-8.0f, 8.0f);
    Expr folded;
    Expr live;
    ASSERT_EQ(live.defVar(SCALAR_VAR, "A"), 0);
    ASSERT_EQ(live.defVar(SCALAR_VAR, "B"), 1);
    for (int trial = 0; trial < 40; ++trial) {
        // B is kept at 0.5 or more, so ln, log, sqrt and pow(B,A) get a positive base. A ranges
        // over ±8, so A/10 stays inside asin's domain.
        float values[2] = {dist(rng), std::fabs(dist(rng)) + 0.5f};
        char a[32], b[32];
        // %.9g prints enough digits for a float to read back as the same float. The parentheses
        // make a negative value one operand: with A=-2, "A^B" becomes (-2)^(B) rather than -(2^B).
        std::snprintf(a, sizeof a, "(%.9g)", values[0]);
        std::snprintf(b, sizeof b, "(%.9g)", values[1]);
        for (const char* shape : shapes) {
            std::string literal;
            // Replaces every capital A and B. No function name in the shapes contains either
            // letter, so only the variables change.
            for (const char* p = shape; *p; ++p)
                literal += *p == 'A' ? a : *p == 'B' ? b : std::string(1, *p);
            ASSERT_EQ(folded.load(literal.c_str()), EXPR_NORMAL) << literal;
            ASSERT_EQ(live.load(shape), EXPR_NORMAL) << shape;
            float x = 0, y = 0;
            // The literal version uses no variables, so it is evaluated with no scalars at all.
            ASSERT_EQ(folded.eval(&x, 0, nullptr), EXPR_NORMAL);
            ASSERT_EQ(live.eval(&y, 2, values), EXPR_NORMAL);
            // NaN never compares equal, so two NaN results count as agreement.
            if (std::isnan(x) || std::isnan(y))
                EXPECT_TRUE(std::isnan(x) && std::isnan(y)) << literal;
            else
                EXPECT_EQ(x, y) << literal;
        }
    }
}

TEST_F(ExprTest, VariablesAreBoundWhenATextLoads) {
    Expr e;
    // Only SCALAR_VAR and VECTOR_VAR are accepted as types. Names must be identifiers that no
    // function, constant or operator such as X already takes, and a null name is rejected.
    EXPECT_EQ(e.defVar(0, "a"), -1);
    EXPECT_EQ(e.defVar(2, "a"), -1);
    for (const char* bad : {"", "1a", "a b", "a-b", "sin", "pi", "e", "TPS", "X", "vif", "comp"})
        EXPECT_EQ(e.defVar(SCALAR_VAR, bad), -1) << bad;
    EXPECT_EQ(e.defVar(SCALAR_VAR, nullptr), -1);
    EXPECT_EQ(e.defVar(SCALAR_VAR, "x"), 0);
    EXPECT_EQ(e.defVar(SCALAR_VAR, "_y2"), 1);
    // Declaring a name again with the same type returns its existing slot. The same name with the
    // other type is refused.
    EXPECT_EQ(e.defVar(SCALAR_VAR, "x"), 0); // the same name again keeps its slot
    EXPECT_EQ(e.defVar(VECTOR_VAR, "x"), -1);
    EXPECT_EQ(e.defVar(VECTOR_VAR, "V"), 0);
    EXPECT_EQ(e.defVar(SCALAR_VAR, "V"), -1);
    EXPECT_EQ(e.getVarCount(SCALAR_VAR), 2);
    EXPECT_EQ(e.getVarCount(VECTOR_VAR), 1);
    EXPECT_EQ(e.getVarCount(2), 0);

    // A name declared after the load is unknown until the text loads again.
    EXPECT_EQ(e.load("x + z"), EXPR_UNKNOWN_NAME);
    EXPECT_EQ(e.defVar(SCALAR_VAR, "z"), 2);
    EXPECT_EQ(e.load(e.getExprStr()), EXPR_NORMAL);
    float values[3] = {1, 2, 3}, ans = 0;
    ASSERT_EQ(e.eval(&ans, 3, values), EXPR_NORMAL);
    EXPECT_EQ(ans, 4.0f);

    // Deleting the variables keeps the loaded program (bound to its slots) ...
    e.deleteAllVars();
    EXPECT_EQ(e.getVarCount(SCALAR_VAR), 0);
    EXPECT_EQ(e.getVarCount(VECTOR_VAR), 0);
    ASSERT_EQ(e.eval(&ans, 3, values), EXPR_NORMAL);
    EXPECT_EQ(ans, 4.0f);
    // ... but a new load no longer knows the names.
    EXPECT_EQ(e.load("x + z"), EXPR_UNKNOWN_NAME);
}

TEST_F(ExprTest, CopiesAreIndependent) {
    // Both copies are taken before the source loads another text and drops its variables, so each
    // must still hold the old text, variables and program.
    ASSERT_EQ(expr.load("Page*2 + comp(PposW, 1)"), EXPR_NORMAL);
    Expr copy(expr);
    Expr assigned;
    assigned = expr;
    ASSERT_EQ(expr.load("PposL"), EXPR_NORMAL);
    expr.deleteAllVars();
    for (Expr* e : {&copy, &assigned}) {
        EXPECT_STREQ(e->getExprStr(), "Page*2 + comp(PposW, 1)");
        EXPECT_EQ(e->getVarCount(SCALAR_VAR), 3);
        EXPECT_EQ(e->getVarCount(VECTOR_VAR), 2);
        float ans = 0;
        ASSERT_EQ(e->eval(&ans, 3, scalars, 2, vectors), EXPR_NORMAL);
        // 0.25*2 + comp(PposW,1) = 0.5 + 2 = 2.5.
        EXPECT_EQ(ans, 2.5f);
    }
    // The source now holds the vector PposL, so its answer needs three floats, and the first is
    // -1.
    float ans[3];
    ASSERT_EQ(Eval(ans), EXPR_NORMAL);
    EXPECT_EQ(ans[0], -1.0f);
}

TEST_F(ExprTest, NoiseCallsTheInstalledFunctionAtEvaluation) {
    ASSERT_EQ(expr.load("noise(1, 2, 3) + 1"), EXPR_NORMAL);
    float ans = 0;
    // With no hook installed, noise yields 0, so the sum is 1.
    SetExprNoiseFunction(nullptr);
    ASSERT_EQ(Eval(&ans), EXPR_NORMAL);
    EXPECT_EQ(ans, 1.0f);
    SetExprNoiseFunction(&NoiseStub); // installed after the load: still called
    ASSERT_EQ(Eval(&ans), EXPR_NORMAL);
    // Constant arguments are not folded into a fixed value at load. The hook installed later is
    // called: 321 + 1.
    EXPECT_EQ(ans, 322.0f);
}

TEST_F(ExprTest, TheControllersTestAndCommitSteps) {
    // A scratch expression with the five variables, evaluated on zero values: a text
    // that loads evaluates without error, one that does not reports an error and
    // keeps its text for the message.
    float zeros[3] = {0, 0, 0};
    // Vectors of zeros: the test relies on a default Point3 being zero.
    Point3 zeroVectors[3];
    const struct {
        const char* text;
        bool good;
    } cases[] = {{"Page*2", true}, {"1/Page", true}, {"comp(PposL, 2) + Pvel", true},
                 {"Page*", false}, {"Age", false},   {"PposW", true}};
    // A fresh Expr per case declares the five variables from scratch. "1/Page" gives infinity on a
    // zero Page but still evaluates normally. "Age" is an unknown name. A failing case keeps its
    // text for the message.
    for (const auto& c : cases) {
        Expr scratch;
        scratch.defVar(SCALAR_VAR, "Page");
        scratch.defVar(SCALAR_VAR, "Pvel");
        scratch.defVar(SCALAR_VAR, "PEdist");
        scratch.defVar(VECTOR_VAR, "PposW");
        scratch.defVar(VECTOR_VAR, "PposL");
        scratch.load(c.text);
        float ans[3] = {0, 0, 0};
        EXPECT_EQ(scratch.eval(ans, 3, zeros, 2, zeroVectors) == EXPR_NORMAL, c.good) << c.text;
        EXPECT_STREQ(scratch.getExprStr(), c.text);
    }
}

TEST_F(ExprTest, EvaluationDoesNotAllocate) {
    for (const char* text : {"Page*2+sin(Pvel)*0.5", "if(Page > 0.5, Pvel*2, PEdist)",
                             "vif(comp(PposW, 0) > 0, unit(PposW X PposL), -PposL) * noise(Page, 1, 2)",
                             "if(Page < 1, comp(PposL, Pvel - 1), 0)", "comp(PposW, 7)"}) {
        long beforeLoad = g_allocations.load();
        ASSERT_EQ(expr.load(text), EXPR_NORMAL) << text;
        // Loading allocates, which proves that the replaced new is the one being counted.
        EXPECT_GT(g_allocations.load(), beforeLoad); // the counter does count
        // The copy is made before the count is taken, so its own allocations do not count against
        // evaluation.
        Expr copy(expr);
        float ans[3];
        long before = g_allocations.load();
        for (int i = 0; i < 100; ++i) {
            scalars[0] = i * 0.02f;
            expr.eval(ans, 3, scalars, 2, vectors);
            // Results are ignored. "comp(PposW, 7)" fails on every call and must still allocate
            // nothing.
            copy.eval(ans, 3, scalars, 2, vectors);
        }
        EXPECT_EQ(g_allocations.load(), before) << text;
    }
}

// A caller's work area answers as the plain eval does, follows each new load
// of the text and, once filled, evaluates without allocating.
TEST_F(ExprTest, WorkAreasOfTheirOwnAnswerAsThePlainEval) {
    // One area is shared across all the texts, so it must adapt each time the text is loaded
    // again.
    ExprWorkArea area;
    for (const char* text : {"Page*2+sin(Pvel)*0.5", "comp(PposW X PposL, 1) + 3",
                             "if(Page > 0.5, 1, PEdist)", "comp(PposW, 7)"}) {
        ASSERT_EQ(expr.load(text), EXPR_NORMAL) << text;
        // Evaluation with an area goes through a const reference, so this overload does not change
        // the Expr.
        const Expr& shared = expr;
        for (int i = 0; i < 20; ++i) {
            scalars[0] = float(i) * 0.07f;
            float plain[3] = {-1.0f, -1.0f, -1.0f}, own[3] = {-1.0f, -1.0f, -1.0f};
            const int a = expr.eval(plain, 3, scalars, 2, vectors);
            long before = g_allocations.load();
            const int b = shared.eval(area, own, 3, scalars, 2, vectors);
            // The first evaluation of each text may allocate while filling the area. Every later
            // one must not.
            if (i > 0) {
                EXPECT_EQ(g_allocations.load(), before) << text;
            }
            EXPECT_EQ(a, b) << text;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(plain[k], own[k]) << text;
        }
    }
    // After a failed load, the area filled for earlier programs gives EXPR_NOT_LOADED and the
    // answer stays 5.
    EXPECT_NE(expr.load("Page +"), EXPR_NORMAL);
    float ans[1] = {5.0f};
    EXPECT_EQ(expr.eval(area, ans, 3, scalars, 2, vectors), EXPR_NOT_LOADED);
    EXPECT_EQ(ans[0], 5.0f);
}

TEST_F(ExprTest, RandomTextsNeverCrash) {
    // Token soup: most texts fail to parse, the rest must evaluate to a result code.
    const char* tokens[] = {
        "Page", "Pvel",  "PEdist", "PposW",   "PposL",  "1",    "2.5", ".5",  "0",    "+",
        "-",    "*",     "/",      "^",       "(",      ")",    "[",   "]",   ",",    "=",
        "<",    ">",     "<=",     ">=",      "|",      "&",    ".",   "X",   "sin(", "if(",
        "vif(", "comp(", "unit(",  "length(", "noise(", "min(", "pi",  "TPS", " "};
    // A fixed seed keeps the 20000 generated texts the same on every run.
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> pick(0, std::size(tokens) - 1);
    // Each text joins 1 to 24 tokens. The list includes unbalanced openers such as "sin(" and "["
    // so that many texts fail to parse.
    std::uniform_int_distribution<int> count(1, 24);
    int loaded = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text;
        for (int n = count(rng); n > 0; --n) text += tokens[pick(rng)];
        if (expr.load(text.c_str()) != EXPR_NORMAL) continue;
        ++loaded;
        float ans[3];
        int result = Eval(ans);
        // Every variable is supplied and `ans` has room for a vector. So once a text loads, a
        // component index out of range is the only error evaluation may report.
        EXPECT_TRUE(result == EXPR_NORMAL || result == EXPR_COMPONENT_RANGE) << text;
    }
    // Requires at least 100 texts to load, so that evaluation is really exercised.
    EXPECT_GT(loaded, 100);
}

} // namespace
