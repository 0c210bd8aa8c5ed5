#pragma once
// Random input for the interactive backend: gestures a person might make,
// pushed into SDL's event queue as the display would deliver them, aimed at
// the windows on the layer's screen. Seeded, so a run repeats.
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include "platform/WinTypes.h"

class MonkeyInput {
public:
    // `tempDir`: where file dialogs may be answered with a file.
    MonkeyInput(std::uint64_t seed, std::string tempDir);
    // The main window, whose close box and Alt+F4 the run leaves alone
    // (closing it ends the program), and the preview, which stays open.
    void Protect(HWND main, HWND preview) {
        protected_ = main;
        preview_ = preview;
    }

    // Pushes one gesture's events and advances the layer's fixed clock.
    void Next();
    // Pushes what ends the question on the screen (Escape, the close box of
    // the topmost window other than the main window's).
    void WindDown();

    std::uint64_t Count() const { return count_; }
    // The latest gestures, oldest first ("#N what"); any thread (the watchdog's).
    std::deque<std::string> Recent() const;

private:
    POINT PickPoint(std::string& where);
    bool OnProtectedCloseBox(POINT p) const;
    void Record(const std::string& what);
    void Move(POINT p);
    void Button(POINT p, std::uint8_t button, bool down, std::uint8_t clicks = 1);
    void Key(int sdlKey, bool down, std::uint16_t modifiers);
    void Text(const std::string& utf8);
    void TypeKey(std::uint16_t modifiers, std::string& what);
    bool AnswerFileDialog();

    std::mt19937_64 random_;
    std::string tempDir_;
    HWND protected_ = nullptr;
    HWND preview_ = nullptr;
    std::uint64_t count_ = 0;
    mutable std::mutex recentMutex_;
    std::deque<std::string> recent_;
};
