// Expr: variables, loading and the noise hook. Compiling is in ExprCompile.cpp,
// evaluation in ExprEval.cpp.
#include <atomic>

#include "ExprOps.h"

namespace {
// Set once at start-up by the module, read on every noise() call.
std::atomic<ExprNoiseFunction> g_noiseFunction{nullptr};

// Names of loaded programs; never reused, so a work area cannot mistake a
// new program for the one it was filled for.
std::atomic<std::uint64_t> g_nextProgramId{1};

bool IsIdentifier(const char* s) {
    auto start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!s || !start(*s)) return false;
    for (++s; *s; ++s)
        if (!start(*s) && !(*s >= '0' && *s <= '9')) return false;
    return true;
}

int IndexOf(const std::vector<std::string>& names, const char* name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}
} // namespace

void SetExprNoiseFunction(ExprNoiseFunction function) {
    g_noiseFunction.store(function, std::memory_order_relaxed);
}

ExprNoiseFunction exprops::CurrentNoiseFunction() {
    return g_noiseFunction.load(std::memory_order_relaxed);
}

int Expr::load(const char* s) {
    text_ = s ? s : "";
    Program compiled;
    int errorPos = -1;
    int result = exprops::Compile(text_, scalarNames_, vectorNames_, compiled, errorPos);
    if (result != EXPR_NORMAL) {
        // The text stays (it is what the user wrote and what gets saved), but no
        // program runs that does not belong to it.
        program_ = Program{};
        programId_ = 0;
        exprType_ = 0;
        errorPos_ = errorPos;
        return result;
    }
    program_ = std::move(compiled);
    programId_ = g_nextProgramId.fetch_add(1, std::memory_order_relaxed);
    exprType_ = program_.resultType;
    errorPos_ = -1;
    // The plain eval's area is filled now, so that eval itself never allocates.
    Prepare(own_);
    return EXPR_NORMAL;
}

int Expr::defVar(int type, const char* name) {
    if ((type != SCALAR_VAR && type != VECTOR_VAR) || !IsIdentifier(name) || exprops::IsReservedName(name))
        return -1;
    std::vector<std::string>& own = type == SCALAR_VAR ? scalarNames_ : vectorNames_;
    const std::vector<std::string>& other = type == SCALAR_VAR ? vectorNames_ : scalarNames_;
    if (IndexOf(other, name) >= 0) return -1;
    if (int slot = IndexOf(own, name); slot >= 0) return slot;
    if (own.size() >= 0xFFFF) return -1; // slot indices are 16-bit in the compiled form
    own.emplace_back(name);
    return static_cast<int>(own.size()) - 1;
}

int Expr::getVarCount(int type) const {
    if (type == SCALAR_VAR) return static_cast<int>(scalarNames_.size());
    if (type == VECTOR_VAR) return static_cast<int>(vectorNames_.size());
    return 0;
}

void Expr::deleteAllVars() {
    scalarNames_.clear();
    vectorNames_.clear();
}
