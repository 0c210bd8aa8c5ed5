// The assertion report.
#include "host/Assert.h"
#include <atomic>
#include <cstdio>

namespace {
// The default handler writes the report to stderr, printing "?" for a null file and leaving out
// the colon when there is no expression.
void PrintReport(int line, const char* file, const char* expression) {
    std::fprintf(stderr, "Assertion failed: %s, line %d%s%s\n", file ? file : "?", line,
                 expression ? ": " : "", expression ? expression : "");
}
std::atomic<AssertionHandler> handler{PrintReport};
std::atomic<int> reports{0};
} // namespace

void assert1(int line, const char* file, const char* expression) {
    // Counted before the handler runs, so the count includes reports the handler ignores.
    ++reports;
    AssertionHandler h = handler.load();
    if (h) h(line, file, expression);
}

AssertionHandler SetAssertionHandler(AssertionHandler h) {
    // A null handler restores PrintReport; the previous handler is returned.
    return handler.exchange(h ? h : PrintReport);
}

int AssertionReportCount() {
    return reports.load();
}
