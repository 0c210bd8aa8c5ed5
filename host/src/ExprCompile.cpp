// Lexer, parser and code generator of the expression language, in one pass.
//
// The parser is a precedence climber over the text; it emits instructions as it
// goes, folding operations whose operands are all constants. Temporaries are
// allocated like a stack (an operation frees its operands' temporaries and puts
// its result in the lowest of them), so the work area stays as small as the
// deepest pending value. Recursion happens only at a nesting construct and is
// bounded by ExprMaxDepth.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>

#include "ExprOps.h"

namespace exprops {
namespace {

enum class Type : std::uint8_t { Scalar, Vector };
enum class Kind : std::uint8_t { Const, Var, Temp };

int SizeOf(Type t) {
    return t == Type::Vector ? 3 : 1;
}

// While compiling, locations of constants and variables carry a tag; they are
// moved behind the temporaries once the temporaries' count is known.
constexpr int kConstTag = 1 << 20;
constexpr int kVarTag = 2 << 20;
constexpr int kMaxWork = 0xFFFF;

struct Operand {
    Type type = Type::Scalar;
    Kind kind = Kind::Const;
    int loc = 0;
    float value[3] = {0.0f, 0.0f, 0.0f};
};

struct PendingInstruction {
    Op op;
    int d, a, b, c;
};

enum class Arg : std::uint8_t { S, V };

struct FunctionInfo {
    const char* name;
    Op op;
    int arity;
    Arg args[3];
    Type result;
};

// The built-in functions; if and vif become a select or jumps (ParseConditional).
constexpr FunctionInfo kFunctions[] = {
    {"sin", Sin, 1, {Arg::S}, Type::Scalar},
    {"cos", Cos, 1, {Arg::S}, Type::Scalar},
    {"tan", Tan, 1, {Arg::S}, Type::Scalar},
    {"asin", Asin, 1, {Arg::S}, Type::Scalar},
    {"acos", Acos, 1, {Arg::S}, Type::Scalar},
    {"atan", Atan, 1, {Arg::S}, Type::Scalar},
    {"sinh", Sinh, 1, {Arg::S}, Type::Scalar},
    {"cosh", Cosh, 1, {Arg::S}, Type::Scalar},
    {"tanh", Tanh, 1, {Arg::S}, Type::Scalar},
    {"ln", Ln, 1, {Arg::S}, Type::Scalar},
    {"log", Log, 1, {Arg::S}, Type::Scalar},
    {"exp", Exp, 1, {Arg::S}, Type::Scalar},
    {"sqrt", Sqrt, 1, {Arg::S}, Type::Scalar},
    {"abs", Abs, 1, {Arg::S}, Type::Scalar},
    {"ceil", Ceil, 1, {Arg::S}, Type::Scalar},
    {"floor", Floor, 1, {Arg::S}, Type::Scalar},
    {"degToRad", DegToRad, 1, {Arg::S}, Type::Scalar},
    {"radToDeg", RadToDeg, 1, {Arg::S}, Type::Scalar},
    {"min", Min, 2, {Arg::S, Arg::S}, Type::Scalar},
    {"max", Max, 2, {Arg::S, Arg::S}, Type::Scalar},
    {"pow", Pow, 2, {Arg::S, Arg::S}, Type::Scalar},
    {"mod", Mod, 2, {Arg::S, Arg::S}, Type::Scalar},
    {"noise", Noise, 3, {Arg::S, Arg::S, Arg::S}, Type::Scalar},
    {"comp", Comp, 2, {Arg::V, Arg::S}, Type::Scalar},
    {"unit", Unit, 1, {Arg::V}, Type::Vector},
    {"length", Length, 1, {Arg::V}, Type::Scalar},
    {"if", Select, 3, {Arg::S, Arg::S, Arg::S}, Type::Scalar},
    {"vif", SelectV, 3, {Arg::S, Arg::V, Arg::V}, Type::Vector},
};

struct ConstantInfo {
    const char* name;
    float value;
};

constexpr ConstantInfo kConstants[] = {
    {"pi", 3.14159265358979f},
    {"e", 2.71828182845905f},
    {"TPS", 4800.0f}, // ticks per second of the host's time
};

const FunctionInfo* FindFunction(const std::string& name) {
    for (const FunctionInfo& f : kFunctions)
        if (name == f.name) return &f;
    return nullptr;
}

const ConstantInfo* FindConstant(const std::string& name) {
    for (const ConstantInfo& k : kConstants)
        if (name == k.name) return &k;
    return nullptr;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c);
}

bool IsComparison(Op op) {
    return op == Equal || op == Less || op == Greater || op == LessEq || op == GreaterEq;
}

Op FusedJumpFor(Op comparison) {
    switch (comparison) {
    case Equal:
        return JumpIfNotEqual;
    case Less:
        return JumpIfNotLess;
    case Greater:
        return JumpIfNotGreater;
    case LessEq:
        return JumpIfNotLessEq;
    default:
        return JumpIfNotGreaterEq;
    }
}

bool IsJump(Op op) {
    return op == JumpIfZero || op == Jump || (op >= JumpIfNotEqual && op <= JumpIfNotGreaterEq);
}

class Compiler {
public:
    Compiler(const std::string& text, const std::vector<std::string>& scalarNames,
             const std::vector<std::string>& vectorNames)
        : s_(text.c_str()), length_(text.size()), scalarNames_(scalarNames), vectorNames_(vectorNames),
          scalarLoc_(scalarNames.size(), -1), vectorLoc_(vectorNames.size(), -1) {}

    int Run(Expr::Program& program, int& errorPos);

private:
    // ---- errors
    bool Failed() const { return error_ != EXPR_NORMAL; }
    Operand Fail(int error, size_t at) {
        if (!Failed()) {
            error_ = error;
            errorPos_ = at;
        }
        return Operand{};
    }
    bool Enter() {
        if (++depth_ > ExprMaxDepth) {
            Fail(EXPR_TOO_DEEP, pos_);
            return false;
        }
        return true;
    }
    void Leave() { --depth_; }

    // ---- characters
    char Peek(size_t ahead = 0) const { return pos_ + ahead < length_ ? s_[pos_ + ahead] : '\0'; }
    void SkipSpace() {
        while (pos_ < length_ && IsSpace(s_[pos_])) ++pos_;
    }
    bool Expect(char c) {
        SkipSpace();
        if (Peek() != c) {
            Fail(EXPR_SYNTAX, pos_);
            return false;
        }
        ++pos_;
        return true;
    }

    // ---- parsing
    Operand ParseExpression(int minPrecedence);
    Operand ParseUnary();
    Operand ParsePower();
    Operand ParsePrimary();
    Operand ParseNumber();
    Operand ParseVectorLiteral();
    Operand ParseName();
    Operand ParseCall(const FunctionInfo& f, size_t at);
    Operand ParseConditional(const FunctionInfo& f, size_t at);
    Operand ParseBranches(const FunctionInfo& f, size_t at);
    bool EagerSafe(size_t from) const;
    bool PeekBinary(Op& op, int& precedence, int& length) const;

    // ---- code generation
    Operand Binary(Op op, const Operand& lhs, const Operand& rhs, size_t at);
    bool FuseProduct(Op op, const Operand& lhs, const Operand& rhs, Operand& out);
    Operand Emit(Op op, Type result, const Operand* args, int count);
    bool Fold(Op op, Type result, const Operand* args, int count, Operand& out) const;
    int Materialize(const Operand& x);
    void Release(const Operand* args, int count);
    int Allocate(Type t);
    void Push(Op op, int d, int a = 0, int b = 0, int c = 0) { code_.push_back({op, d, a, b, c}); }
    Operand Variable(Type t, size_t slot);

    const char* s_;
    size_t length_;
    size_t pos_ = 0;
    int depth_ = 0;
    int error_ = EXPR_NORMAL;
    size_t errorPos_ = 0;

    const std::vector<std::string>& scalarNames_;
    const std::vector<std::string>& vectorNames_;
    std::vector<int> scalarLoc_, vectorLoc_; // per slot: offset among the variables, or -1
    int variableFloats_ = 0;

    std::vector<PendingInstruction> code_;
    size_t lastLabel_ = SIZE_MAX; // the latest instruction index a jump goes to
    bool eagerAllowed_ = true;    // whether if and vif may try the select form
    std::vector<float> constants_;
    std::map<std::uint32_t, int> scalarConstants_; // bit pattern -> offset, to share equal constants
    int top_ = 0, maxTop_ = 0;
};

// Binary operators by precedence: | 1, & 2, comparisons 3, + - 4, * / . X 5.
// The power operator and unary minus bind tighter and are parsed apart.
bool Compiler::PeekBinary(Op& op, int& precedence, int& length) const {
    length = 1;
    switch (Peek()) {
    case '|':
        op = Or, precedence = 1;
        return true;
    case '&':
        op = And, precedence = 2;
        return true;
    case '=':
        op = Equal, precedence = 3;
        return true;
    case '<':
        precedence = 3;
        if (Peek(1) == '=')
            op = LessEq, length = 2;
        else
            op = Less;
        return true;
    case '>':
        precedence = 3;
        if (Peek(1) == '=')
            op = GreaterEq, length = 2;
        else
            op = Greater;
        return true;
    case '+':
        op = Add, precedence = 4;
        return true;
    case '-':
        op = Sub, precedence = 4;
        return true;
    case '*':
        op = Mul, precedence = 5;
        return true;
    case '/':
        op = Div, precedence = 5;
        return true;
    case '.':
        op = Dot, precedence = 5;
        return true;
    case 'X':
        if (IsNameChar(Peek(1))) return false;
        op = Cross, precedence = 5;
        return true;
    default:
        return false;
    }
}

Operand Compiler::ParseExpression(int minPrecedence) {
    Operand lhs = ParseUnary();
    while (!Failed()) {
        SkipSpace();
        Op op;
        int precedence, length;
        if (!PeekBinary(op, precedence, length) || precedence < minPrecedence) break;
        size_t at = pos_;
        pos_ += length;
        Operand rhs = ParseExpression(precedence + 1); // left-associative
        if (Failed()) break;
        lhs = Binary(op, lhs, rhs, at);
    }
    return lhs;
}

// Unary minus binds looser than ^ (-2^2 is -4) and tighter than * and /.
Operand Compiler::ParseUnary() {
    SkipSpace();
    bool negate = false;
    while (Peek() == '-' || Peek() == '+') {
        if (Peek() == '-') negate = !negate;
        ++pos_;
        SkipSpace();
    }
    Operand x = ParsePower();
    if (Failed() || !negate) return x;
    return Emit(x.type == Type::Vector ? NegV : Neg, x.type, &x, 1);
}

// Power is right-associative: 2^3^2 is 2^9; its exponent may carry a sign.
Operand Compiler::ParsePower() {
    Operand base = ParsePrimary();
    if (Failed()) return base;
    SkipSpace();
    if (Peek() != '^') return base;
    size_t at = pos_++;
    if (!Enter()) return base;
    Operand exponent = ParseUnary();
    Leave();
    if (Failed()) return base;
    return Binary(Pow, base, exponent, at);
}

Operand Compiler::ParsePrimary() {
    SkipSpace();
    char c = Peek();
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return ParseNumber();
    if (IsNameStart(c)) return ParseName();
    if (c == '(') {
        if (!Enter()) return Operand{};
        ++pos_;
        Operand x = ParseExpression(0);
        if (!Failed()) Expect(')');
        Leave();
        return x;
    }
    if (c == '[') return ParseVectorLiteral();
    return Fail(EXPR_SYNTAX, pos_);
}

// digits [. digits] [e [+-] digits], or . digits [...]; the exponent is taken only
// when a digit follows, so "2e" is the number 2 followed by the name e.
Operand Compiler::ParseNumber() {
    size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    if (Peek() == '.' && IsDigit(Peek(1))) {
        ++pos_;
        while (IsDigit(Peek())) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
        size_t sign = (Peek(1) == '+' || Peek(1) == '-') ? 1 : 0;
        if (IsDigit(Peek(1 + sign))) {
            pos_ += 1 + sign;
            while (IsDigit(Peek())) ++pos_;
        }
    }
    Operand x;
    // from_chars ignores the locale, so a host running with a comma decimal mark
    // still reads 0.5 as a half.
    auto [end, ec] = std::from_chars(s_ + start, s_ + pos_, x.value[0]);
    if (ec != std::errc() || end != s_ + pos_) return Fail(EXPR_BAD_NUMBER, start);
    return x;
}

Operand Compiler::ParseVectorLiteral() {
    if (!Enter()) return Operand{};
    ++pos_; // '['
    Operand parts[3];
    for (int i = 0; i < 3 && !Failed(); ++i) {
        if (i > 0 && !Expect(',')) break;
        SkipSpace();
        size_t at = pos_;
        parts[i] = ParseExpression(0);
        if (!Failed() && parts[i].type != Type::Scalar) Fail(EXPR_TYPE_MISMATCH, at);
    }
    if (!Failed()) Expect(']');
    Leave();
    if (Failed()) return Operand{};
    return Emit(MakeV, Type::Vector, parts, 3);
}

Operand Compiler::ParseName() {
    size_t at = pos_;
    while (IsNameChar(Peek())) ++pos_;
    std::string name(s_ + at, pos_ - at);
    SkipSpace();
    if (const FunctionInfo* f = FindFunction(name)) {
        if (Peek() != '(') return Fail(EXPR_SYNTAX, pos_);
        if (f->op == Select || f->op == SelectV) return ParseConditional(*f, at);
        return ParseCall(*f, at);
    }
    if (const ConstantInfo* k = FindConstant(name)) {
        Operand x;
        x.value[0] = k->value;
        return x;
    }
    for (size_t i = 0; i < scalarNames_.size(); ++i)
        if (scalarNames_[i] == name) return Variable(Type::Scalar, i);
    for (size_t i = 0; i < vectorNames_.size(); ++i)
        if (vectorNames_[i] == name) return Variable(Type::Vector, i);
    return Fail(EXPR_UNKNOWN_NAME, at);
}

Operand Compiler::ParseCall(const FunctionInfo& f, size_t at) {
    if (!Enter()) return Operand{};
    ++pos_; // '('
    Operand args[3];
    int count = 0;
    SkipSpace();
    if (Peek() != ')') {
        for (;;) {
            SkipSpace();
            size_t argAt = pos_;
            Operand x = ParseExpression(0);
            if (Failed()) break;
            if (count < f.arity) {
                Type wanted = f.args[count] == Arg::V ? Type::Vector : Type::Scalar;
                if (x.type != wanted) {
                    Fail(EXPR_TYPE_MISMATCH, argAt);
                    break;
                }
                args[count] = x;
            }
            ++count;
            SkipSpace();
            if (Peek() != ',') break;
            ++pos_;
        }
    }
    if (!Failed()) Expect(')');
    Leave();
    if (Failed()) return Operand{};
    if (count != f.arity) return Fail(EXPR_ARGUMENT_COUNT, at);
    return Emit(f.op, f.result, args, count);
}

// if(c, t, f) and vif(c, v1, v2). When both branches are short and cannot fail,
// all three arguments are computed and a select picks the value without a branch
// (a data-dependent branch per particle mispredicts about half the time). Else
// the text is parsed again into jumps, so that only the chosen branch runs: there
// comp() may fail, noise() may be costly. The second parse disables the select
// form inside, which keeps nested conditionals from being parsed over and over.
Operand Compiler::ParseConditional(const FunctionInfo& f, size_t at) {
    if (!eagerAllowed_) return ParseBranches(f, at);
    const size_t startPos = pos_, startCode = code_.size(), startLabel = lastLabel_;
    const int startTop = top_;
    Operand eager = ParseCall(f, at);
    if (Failed() || EagerSafe(startCode)) return eager;
    pos_ = startPos;
    code_.resize(startCode);
    lastLabel_ = startLabel;
    top_ = startTop;
    eagerAllowed_ = false;
    Operand branched = ParseBranches(f, at);
    eagerAllowed_ = true;
    return branched;
}

bool Compiler::EagerSafe(size_t from) const {
    constexpr size_t kMaxEagerInstructions = 8; // a mispredicted branch costs about as much
    if (code_.size() - from > kMaxEagerInstructions) return false;
    for (size_t i = from; i < code_.size(); ++i) {
        Op op = code_[i].op;
        if (op == Comp || op == Noise || IsJump(op)) return false;
    }
    return true;
}

// The condition jumps over the first branch, which jumps over the second. Both
// branches leave their value in the same temporary.
Operand Compiler::ParseBranches(const FunctionInfo& f, size_t at) {
    if (!Enter()) return Operand{};
    ++pos_; // '('
    Operand result;
    do {
        SkipSpace();
        size_t argAt = pos_;
        Operand condition = ParseExpression(0);
        if (Failed()) break;
        if (condition.type != Type::Scalar) {
            Fail(EXPR_TYPE_MISMATCH, argAt);
            break;
        }
        int conditionLoc = Materialize(condition);
        Release(&condition, 1);
        // Fuse only when no jump lands between the comparison and this point.
        if (condition.kind == Kind::Temp && !code_.empty() && IsComparison(code_.back().op) &&
            code_.back().d == conditionLoc && lastLabel_ != code_.size()) {
            code_.back().op = FusedJumpFor(code_.back().op);
        } else {
            Push(JumpIfZero, 0, conditionLoc);
        }
        size_t jumpToSecond = code_.size() - 1;
        int target = top_;
        size_t jumpToEnd = 0;
        for (int branch = 0; branch < 2; ++branch) {
            if (!Expect(',')) break;
            SkipSpace();
            argAt = pos_;
            Operand value = ParseExpression(0);
            if (Failed()) break;
            if (value.type != f.result) {
                Fail(EXPR_TYPE_MISMATCH, argAt);
                break;
            }
            if (value.kind != Kind::Temp || value.loc != target)
                Push(f.result == Type::Vector ? MoveV : Move, target, Materialize(value));
            top_ = target;
            if (branch == 0) {
                Push(Jump, 0);
                jumpToEnd = code_.size() - 1;
                code_[jumpToSecond].d = static_cast<int>(code_.size());
            } else {
                code_[jumpToEnd].d = static_cast<int>(code_.size());
            }
            lastLabel_ = code_.size();
        }
        if (Failed()) break;
        SkipSpace();
        if (Peek() == ',') {
            Fail(EXPR_ARGUMENT_COUNT, at);
            break;
        }
        if (!Expect(')')) break;
        result.type = f.result;
        result.kind = Kind::Temp;
        result.loc = Allocate(f.result);
    } while (false);
    Leave();
    if (Failed()) {
        // A missing branch reads as a wrong argument count rather than bad syntax.
        if (error_ == EXPR_SYNTAX && Peek() == ')') error_ = EXPR_ARGUMENT_COUNT, errorPos_ = at;
        return Operand{};
    }
    return result;
}

Operand Compiler::Variable(Type t, size_t slot) {
    std::vector<int>& locs = t == Type::Scalar ? scalarLoc_ : vectorLoc_;
    if (locs[slot] < 0) {
        locs[slot] = variableFloats_;
        variableFloats_ += SizeOf(t);
    }
    Operand x;
    x.type = t;
    x.kind = Kind::Var;
    x.loc = kVarTag + locs[slot];
    return x;
}

// Type rules: + - on two scalars or two vectors; * on scalars or a scalar and a
// vector; / on scalars or a vector over a scalar; . and X on two vectors; ^, the
// comparisons, & and | on scalars.
Operand Compiler::Binary(Op op, const Operand& lhs, const Operand& rhs, size_t at) {
    const bool ls = lhs.type == Type::Scalar, rs = rhs.type == Type::Scalar;
    Operand args[2] = {lhs, rhs};
    switch (op) {
    case Add:
    case Sub:
        if (ls && rs) {
            Operand fused;
            if (FuseProduct(op, lhs, rhs, fused)) return fused;
            return Emit(op, Type::Scalar, args, 2);
        }
        if (!ls && !rs) return Emit(op == Add ? AddV : SubV, Type::Vector, args, 2);
        break;
    case Mul:
        if (ls && rs) return Emit(Mul, Type::Scalar, args, 2);
        if (ls != rs) {
            if (!ls) std::swap(args[0], args[1]);
            return Emit(ScaleV, Type::Vector, args, 2);
        }
        break;
    case Div:
        if (ls && rs) return Emit(Div, Type::Scalar, args, 2);
        if (!ls && rs) return Emit(DivV, Type::Vector, args, 2);
        break;
    case Dot:
        if (!ls && !rs) return Emit(Dot, Type::Scalar, args, 2);
        break;
    case Cross:
        if (!ls && !rs) return Emit(Cross, Type::Vector, args, 2);
        break;
    default:
        if (ls && rs) return Emit(op, Type::Scalar, args, 2);
        break;
    }
    return Fail(EXPR_TYPE_MISMATCH, at);
}

// a*b + c, c + a*b, a*b - c and c - a*b: when the product is the instruction just
// emitted (and no jump lands after it), the sum or difference joins it. Both are
// still rounded apart, so the value is that of the two operations.
bool Compiler::FuseProduct(Op op, const Operand& lhs, const Operand& rhs, Operand& out) {
    if (code_.empty() || lastLabel_ == code_.size() || code_.back().op != Mul) return false;
    if (lhs.kind == Kind::Const && rhs.kind == Kind::Const) return false;
    const PendingInstruction product = code_.back();
    Op fused;
    const Operand* other;
    if (rhs.kind == Kind::Temp && product.d == rhs.loc) {
        fused = op == Add ? MulAdd : SubMul;
        other = &lhs;
    } else if (lhs.kind == Kind::Temp && product.d == lhs.loc && rhs.kind != Kind::Temp) {
        fused = op == Add ? MulAdd : MulSub;
        other = &rhs;
    } else {
        return false;
    }
    const int otherLoc = Materialize(*other);
    const Operand both[2] = {lhs, rhs};
    Release(both, 2);
    out = Operand{};
    out.kind = Kind::Temp;
    out.loc = Allocate(Type::Scalar);
    code_.back() = {fused, out.loc, product.a, product.b, otherLoc};
    return true;
}

// Folds an operation on constants by running it through the evaluator itself, so
// that folded and evaluated results agree to the bit. An operation that fails
// (comp out of range) or depends on run-time state (noise) is left to run time.
bool Compiler::Fold(Op op, Type result, const Operand* args, int count, Operand& out) const {
    if (op == Noise) return false;
    for (int i = 0; i < count; ++i)
        if (args[i].kind != Kind::Const) return false;
    Expr::Program p;
    p.work.assign(12, 0.0f);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < SizeOf(args[i].type); ++j) p.work[3 * i + j] = args[i].value[j];
    p.code = {{op, 9, 0, 3, 6}, {result == Type::Vector ? EndV : End, 0, 9, 0, 0}};
    p.resultType = result == Type::Vector ? VECTOR_EXPR : SCALAR_EXPR;
    p.result = 9;
    float value[3] = {0.0f, 0.0f, 0.0f};
    if (Evaluate(p, nullptr, nullptr, value, p.work.data()) != EXPR_NORMAL) return false;
    out = Operand{};
    out.type = result;
    std::copy(value, value + 3, out.value);
    return true;
}

Operand Compiler::Emit(Op op, Type result, const Operand* args, int count) {
    Operand out;
    if (Fold(op, result, args, count, out)) return out;
    int locs[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) locs[i] = Materialize(args[i]);
    Release(args, count);
    out.type = result;
    out.kind = Kind::Temp;
    out.loc = Allocate(result);
    Push(op, out.loc, locs[0], locs[1], locs[2]);
    return out;
}

int Compiler::Materialize(const Operand& x) {
    if (x.kind != Kind::Const) return x.loc;
    if (x.type == Type::Scalar) {
        std::uint32_t bits;
        std::memcpy(&bits, &x.value[0], sizeof bits);
        auto found = scalarConstants_.find(bits);
        if (found != scalarConstants_.end()) return kConstTag + found->second;
        int offset = static_cast<int>(constants_.size());
        scalarConstants_.emplace(bits, offset);
        constants_.push_back(x.value[0]);
        return kConstTag + offset;
    }
    int offset = static_cast<int>(constants_.size());
    constants_.insert(constants_.end(), x.value, x.value + 3);
    return kConstTag + offset;
}

// Operands are released together: the stack discipline puts their temporaries on
// top, so the lowest of them becomes the new top.
void Compiler::Release(const Operand* args, int count) {
    for (int i = 0; i < count; ++i)
        if (args[i].kind == Kind::Temp && args[i].loc < top_) top_ = args[i].loc;
}

int Compiler::Allocate(Type t) {
    int loc = top_;
    top_ += SizeOf(t);
    if (top_ > maxTop_) maxTop_ = top_;
    return loc;
}

int Compiler::Run(Expr::Program& program, int& errorPos) {
    if (length_ > static_cast<size_t>(ExprMaxTextLength)) {
        errorPos = ExprMaxTextLength;
        return EXPR_TOO_LONG;
    }
    SkipSpace();
    if (pos_ == length_) {
        errorPos = static_cast<int>(pos_);
        return EXPR_EMPTY;
    }
    Operand value = ParseExpression(0);
    if (!Failed()) {
        SkipSpace();
        // A stray character (or a zero byte inside the text) ends nothing we know.
        if (pos_ != length_) Fail(EXPR_SYNTAX, pos_);
    }
    int resultLoc = Failed() ? 0 : Materialize(value);
    const int temps = maxTop_;
    const int constBase = temps;
    const int varBase = constBase + static_cast<int>(constants_.size());
    const int workSize = varBase + variableFloats_;
    if (!Failed() && (workSize > kMaxWork || code_.size() + 1 > static_cast<size_t>(kMaxWork)))
        Fail(EXPR_TOO_LONG, 0);
    if (Failed()) {
        errorPos = static_cast<int>(errorPos_);
        return error_;
    }

    auto relocate = [&](int loc) -> std::uint16_t {
        if (loc >= kVarTag) return static_cast<std::uint16_t>(varBase + loc - kVarTag);
        if (loc >= kConstTag) return static_cast<std::uint16_t>(constBase + loc - kConstTag);
        return static_cast<std::uint16_t>(loc);
    };
    Expr::Program p;
    p.code.reserve(code_.size() + 1);
    for (const PendingInstruction& in : code_) {
        std::uint16_t d = IsJump(in.op) ? static_cast<std::uint16_t>(in.d) : relocate(in.d);
        p.code.push_back({in.op, d, relocate(in.a), relocate(in.b), relocate(in.c)});
    }
    p.code.push_back({value.type == Type::Vector ? EndV : End, 0, relocate(resultLoc), 0, 0});
    p.work.assign(static_cast<size_t>(workSize), 0.0f);
    std::copy(constants_.begin(), constants_.end(), p.work.begin() + constBase);
    for (size_t slot = 0; slot < scalarLoc_.size(); ++slot) {
        if (scalarLoc_[slot] < 0) continue;
        p.scalarLoads.push_back(
            {static_cast<std::uint16_t>(varBase + scalarLoc_[slot]), static_cast<std::uint16_t>(slot)});
        p.scalarSlots = static_cast<int>(slot) + 1;
    }
    for (size_t slot = 0; slot < vectorLoc_.size(); ++slot) {
        if (vectorLoc_[slot] < 0) continue;
        p.vectorLoads.push_back(
            {static_cast<std::uint16_t>(varBase + vectorLoc_[slot]), static_cast<std::uint16_t>(slot)});
        p.vectorSlots = static_cast<int>(slot) + 1;
    }
    p.resultType = value.type == Type::Vector ? VECTOR_EXPR : SCALAR_EXPR;
    p.result = relocate(resultLoc);
    program = std::move(p);
    errorPos = -1;
    return EXPR_NORMAL;
}

} // namespace

bool IsReservedName(const std::string& name) {
    return name == "X" || FindFunction(name) != nullptr || FindConstant(name) != nullptr;
}

int Compile(const std::string& text, const std::vector<std::string>& scalarNames,
            const std::vector<std::string>& vectorNames, Expr::Program& program, int& errorPos) {
    Compiler compiler(text, scalarNames, vectorNames);
    return compiler.Run(program, errorPos);
}

} // namespace exprops
