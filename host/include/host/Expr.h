#pragma once
// The host's expression evaluator.
//
// Usage: declare the variables (defVar), load a text once, then evaluate it many
// times (once per particle) with the current variable values:
//
//     Expr e;
//     int age = e.defVar(SCALAR_VAR, "Page");      // slot 0 of the scalar values
//     int pos = e.defVar(VECTOR_VAR, "PposW");     // slot 0 of the vector values
//     if (e.load("Page*2 + comp(PposW, 1)") != EXPR_NORMAL) ...  // parse error
//     float sregs[1] = {0.25f}; Point3 vregs[1] = {...}; float ans[3];
//     e.eval(ans, 1, sregs, 1, vregs);             // ans[0] = the value
//
// Language (full grammar and precedence in docs/expressions.md): numbers, variables,
// vector literals [x, y, z], + - * / ^, unary minus, parentheses, comparisons
// = < > <= >= and logical | & (1 or 0), dot product '.', cross product 'X',
// scalar times vector, the functions sin cos tan asin acos atan sinh cosh tanh ln
// log exp sqrt abs ceil floor degToRad radToDeg min max pow mod noise if vif comp
// unit length and the constants pi, e and TPS (4800 ticks per second). Names are
// case-sensitive. Arithmetic is single precision and follows IEEE: a division by
// zero gives an infinity or NaN, never a fault.
//
// Variables are bound by name when a text is loaded: a name that is neither a
// variable, a function nor a constant is a parse error. defVar and deleteAllVars
// after load do not change the loaded program (it keeps the slot indices it was
// compiled against); load the text again (load(getExprStr())) to rebind.
//
// Limits: texts up to ExprMaxTextLength characters, nesting (parentheses, brackets,
// function calls, exponents) up to ExprMaxDepth levels; beyond them load reports
// EXPR_TOO_LONG or EXPR_TOO_DEEP instead of recursing without bound.
//
// eval does not allocate. An Expr is copyable (the copy holds the same text, the
// same variables and the same compiled program). The plain eval uses a work area
// inside the object, so one Expr must not be evaluated that way from two threads at
// once. Threads that share one Expr each pass a work area of their own to the const
// eval (ExprWorkArea): the loaded program is only read, and any number of threads may
// evaluate it at once, as long as no thread loads a text or declares variables
// meanwhile. Copies are independent.
#include <cstdint>
#include <string>
#include <vector>

#include "host/Point3.h"

// Variable types of defVar and getVarCount.
constexpr int SCALAR_VAR = 1;
constexpr int VECTOR_VAR = 3;
// Result types of getExprType.
constexpr int SCALAR_EXPR = 1;
constexpr int VECTOR_EXPR = 3;

// Results of load and eval: 0 is success, anything else an error.
enum ExprResult : int {
    EXPR_NORMAL = 0,
    EXPR_EMPTY = 1,            // load: the text holds nothing but blanks
    EXPR_SYNTAX = 2,           // load: unexpected character or token
    EXPR_UNKNOWN_NAME = 3,     // load: not a variable, function or constant
    EXPR_TYPE_MISMATCH = 4,    // load: scalar where a vector is needed or the reverse
    EXPR_ARGUMENT_COUNT = 5,   // load: wrong number of function arguments
    EXPR_BAD_NUMBER = 6,       // load: a number outside the float range
    EXPR_TOO_LONG = 7,         // load: text longer than ExprMaxTextLength
    EXPR_TOO_DEEP = 8,         // load: nesting deeper than ExprMaxDepth
    EXPR_NOT_LOADED = 9,       // eval: no text loaded, or the last load failed
    EXPR_MISSING_VALUES = 10,  // eval: fewer values (or none) than the variables need, or no answer
    EXPR_COMPONENT_RANGE = 11, // eval: comp(v, i) with i outside 0 <= i < 3
};

constexpr int ExprMaxTextLength = 16383;
constexpr int ExprMaxDepth = 64;

// noise(x, y, z) calls this function; the module installs its lattice noise at
// start-up. Until one is installed (or after installing nullptr) noise() is 0.
using ExprNoiseFunction = float (*)(float, float, float);
void SetExprNoiseFunction(ExprNoiseFunction function);

// One step of a compiled program: operation, destination and up to three operands,
// each an index into the program's work area of floats (vectors take three).
struct ExprInstruction {
    std::uint16_t op, d, a, b, c;
};

class Expr;

// The temporaries of one evaluation, for threads that evaluate one Expr at once: one
// work area per thread. It follows the Expr's program by itself (filled on its first
// use after each load, which allocates; later evaluations do not).
class ExprWorkArea {
public:
    ExprWorkArea() = default;

private:
    friend class Expr;
    std::vector<float> work_;
    std::uint64_t program_ = 0; // the loaded program the area was filled for
};

class Expr {
public:
    Expr() = default;

    // Parses s (a null pointer counts as an empty text) and compiles it against the
    // variables declared so far. Returns EXPR_NORMAL or the first error found; its
    // character offset is getErrorPos(). The text is kept even when it fails, so that
    // getExprStr() shows what the user wrote; after a failure eval reports
    // EXPR_NOT_LOADED until a text loads.
    int load(const char* s);

    // Declares a variable of type SCALAR_VAR or VECTOR_VAR and returns its value-slot
    // index: the index of its value in eval's scalar or vector values, counted per
    // type from 0 in the order of declaration. Declaring a name again with the same
    // type returns its slot; -1 for a bad type, a name that is not an identifier
    // (letter or underscore, then letters, digits, underscores), the name of a
    // function or constant, "X", or a name already declared with the other type.
    int defVar(int type, const char* name);
    int getVarCount(int type) const;
    void deleteAllVars();

    // Evaluates the loaded program. sRegs holds sRegCt scalar values and vRegs
    // vRegCt vector values, indexed by value-slot index. A scalar expression writes
    // ans[0]; a vector expression writes ans[0..2] (x, y, z). On any error ans is left
    // untouched and the result says why (EXPR_NOT_LOADED, EXPR_MISSING_VALUES,
    // EXPR_COMPONENT_RANGE).
    int eval(float* ans, int sRegCt, float* sRegs, int vRegCt = 0, Point3* vRegs = nullptr);
    // The same with the caller's work area; reads nothing of the Expr it could write.
    int eval(ExprWorkArea& area, float* ans, int sRegCt, const float* sRegs, int vRegCt = 0,
             const Point3* vRegs = nullptr) const;

    // The text of the last load ("" before any).
    const char* getExprStr() const { return text_.c_str(); }
    // SCALAR_EXPR or VECTOR_EXPR for a loaded program, 0 when none is loaded.
    int getExprType() const { return exprType_; }
    // Character offset of the last load's error, -1 after a successful load.
    int getErrorPos() const { return errorPos_; }

    // The compiled form, for the compiler and the evaluator.
    struct VariableLoad {
        std::uint16_t to;   // work-area index
        std::uint16_t from; // value-slot index
    };
    struct Program {
        std::vector<ExprInstruction> code; // ends with the end operation
        std::vector<float> work;           // temporaries, then constants, then variables:
                                           // the image a work area starts from
        std::vector<VariableLoad> scalarLoads, vectorLoads;
        int scalarSlots = 0, vectorSlots = 0; // values eval needs of each type
        int resultType = 0;                   // SCALAR_EXPR or VECTOR_EXPR, 0 when empty
        int result = 0;                       // work-area index of the value
    };

private:
    // Fills `area` for the loaded program when it was filled for another one.
    void Prepare(ExprWorkArea& area) const;

    std::string text_;
    std::vector<std::string> scalarNames_, vectorNames_;
    Program program_;
    // Names the loaded program among all loads of the process (0: none), so
    // that a work area can tell whether it belongs to it.
    std::uint64_t programId_ = 0;
    ExprWorkArea own_; // the plain eval's
    int exprType_ = 0;
    int errorPos_ = -1;
};
