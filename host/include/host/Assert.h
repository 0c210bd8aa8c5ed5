#pragma once
// The host's assertion report: names the source file and line and lets the
// program go on (the host shows it to the user in debug builds).
using AssertionHandler = void (*)(int line, const char* file, const char* expression);

void assert1(int line, const char* file, const char* expression = nullptr);
// Replaces where reports go (tests record them); returns the previous handler.
// The default handler writes one line to stderr.
AssertionHandler SetAssertionHandler(AssertionHandler handler);
int AssertionReportCount();

#define DbgAssert(expr) ((expr) ? (void)0 : assert1(__LINE__, __FILE__, #expr))
