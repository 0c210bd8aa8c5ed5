#pragma once
// Inside the module: the pieces the curve editor's dialog, its graph window
// and the swatch button share.
#include "AFC/CurveEditorView.h"
#include "platform/Windows.h"

// Control ids of dialog 103.
constexpr int IDC_AFC_GRAPH = 1050;
constexpr int IDC_AFC_HINT = 1111;
constexpr int IDC_AFC_XFIELD = 1496;
constexpr int IDC_AFC_YFIELD = 1497;
constexpr int IDC_AFC_COPY = 1053;
constexpr int IDC_AFC_PASTE = 1054;
constexpr int IDC_AFC_DELETE = 1058;
constexpr int IDC_AFC_RESET = 1059;
constexpr int IDD_AFC_EDITOR = 103;
// Smallest size of the editor, in pixels.
constexpr int kEditorMinWidth = 320;
constexpr int kEditorMinHeight = 180;

// A message to the parent of the curve's swatch button, when one is bound.
void NotifyPanel(AFCCtl* curve, UINT message, WPARAM wParam, LPARAM lParam);
// The number fields after a selection change.
void FillNumberFields(CurveEditorView& editor);

// The graph window: class "AFCGraph", registered by the first BeginEdit.
void RegisterGraphClass();
LRESULT CALLBACK CurveGraphProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The graph's 8-point label font (the caller deletes it).
HFONT CreateGraphFont(HDC hdc);
// Measures the widest labels and places the plotting area in the graph window.
void SizeGraph(CurveEditorView& editor);
// Paints the whole graph window through an off-screen bitmap.
void PaintGraph(HDC hdc, CurveEditorView& editor, const RECT& client);
