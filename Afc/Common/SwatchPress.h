#pragma once
// Which image a panel swatch shows: by whether its window is enabled and
// whether the left button holds it pressed.
struct SwatchImages {
    int normal = 0, pressed = 1, disabled = 2, disabledPressed = 2;

    int Current(bool windowEnabled, bool isPressed) const {
        if (windowEnabled) return isPressed ? pressed : normal;
        return isPressed ? disabledPressed : disabled;
    }
};
