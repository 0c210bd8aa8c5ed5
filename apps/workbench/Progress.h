#pragma once
// A progress bar on standard error. On a terminal it redraws one line in
// place; otherwise it prints only the finished line, so logs stay readable.
#include <chrono>
#include <string>

class ProgressBar {
public:
    ProgressBar(std::string label, int total);
    ~ProgressBar();
    void Step(int done);
    // Draws the full bar and ends the line (once).
    void Finish();

private:
    void Draw(int done, bool final);
    std::string label;
    int total;
    bool terminal;
    bool finished = false;
    std::chrono::steady_clock::time_point start;
};
