/*
 * Draws a fixed 30-character bar with the count and the elapsed seconds. On a terminal, each Step
 * rewrites the line after a carriage return. Otherwise only Finish, which the destructor also
 * runs, prints, and only once.
 */
#include "Progress.h"
#include <unistd.h>
#include <cstdio>

namespace {
constexpr int kWidth = 30;
}

ProgressBar::ProgressBar(std::string l, int t)
    : label(std::move(l)), total(t > 0 ? t : 1), terminal(isatty(STDERR_FILENO) != 0),
      start(std::chrono::steady_clock::now()) {
    if (terminal) Draw(0, false);
}

ProgressBar::~ProgressBar() {
    Finish();
}

void ProgressBar::Step(int done) {
    if (terminal && !finished) Draw(done, false);
}

void ProgressBar::Finish() {
    if (finished) return;
    finished = true;
    Draw(total, true);
}

void ProgressBar::Draw(int done, bool final) {
    if (done > total) done = total;
    // For done 20 of total 60: 20*30/60 = 10 filled cells.
    const int filled = done * kWidth / total;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s%-14s [%s] %3d/%-3d %5.1fs%s", terminal ? "\r" : "", label.c_str(), bar, done,
                 total, seconds, final ? "\n" : "");
    std::fflush(stderr);
}
