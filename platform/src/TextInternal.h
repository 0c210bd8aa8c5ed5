#pragma once
// Font measurements shared by the text, dialog and control units.
#include "platform/Gdi.h"

namespace nimbrel::platform::detail {

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int averageWidth = 0;
};

FontMetrics MetricsOf(const LOGFONTA& font);
LOGFONTA FontOf(HDC dc);
int MeasureRun(const LOGFONTA& font, const char* text, int length);
// Glyphs only, the baseline at y; no background.
void DrawRun(HDC dc, int x, int baseline, const char* text, int length, COLORREF colour);

} // namespace nimbrel::platform::detail
