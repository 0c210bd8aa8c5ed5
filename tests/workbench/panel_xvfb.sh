#!/usr/bin/env bash
# Drives `nimbrel-workbench panel` in its SDL window with xdotool, as a
# person does, on the X display of `xvfb-run -a`:
#
#   panel_xvfb.sh drag WORKBENCH OUT
#       a click on the size swatch opens the curve editor; knot 1 is dragged
#       down; the preview shows a new frame, and the size curve saved when the
#       panel ends has that knot elsewhere.
#   panel_xvfb.sh copy-paste WORKBENCH OUT
#       the opacity swatch's right-click menu: Copy; the size swatch's: Paste;
#       the preview shows a new frame, and the saved size curve equals the
#       opacity curve.
#   panel_xvfb.sh fit WORKBENCH OUT WIDTH HEIGHT
#       on a display of WIDTHxHEIGHT: the screen window fills it, the curve
#       and gradient editors open inside it; the window is then made smaller
#       and the screen and every window follow (the picture saved at the end
#       has the new size).
#
# Where to click comes from the panel's own report on standard output (the
# layer's screen is the SDL window, pixel for pixel). Every wait polls with a
# limit; nothing waits a fixed time for the program.
set -euo pipefail
mode=$1 workbench=$2 out=$3
display_width=${4:-} display_height=${5:-}
rm -rf "$out"
mkdir -p "$out"
log=$out/stdout.txt
errors=$out/stderr.txt
"$workbench" panel --save-on-exit "$out/end.nbsc" >"$log" 2>"$errors" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

fail() {
    echo "panel_xvfb $mode: $*" >&2
    echo "--- stdout" >&2
    cat "$log" >&2
    echo "--- stderr" >&2
    cat "$errors" >&2
    exit 1
}
# The last line of the report matching $1, waiting up to 30 s for one.
await() {
    local line
    for _ in $(seq 300); do
        line=$(grep -E "$1" "$log" | tail -1 || true)
        if [[ -n $line ]]; then
            echo "$line"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || fail "the panel ended early"
        sleep 0.1
    done
    fail "no report like '$1'"
}
frames() { grep -c '^preview frame' "$log" || true; }
# Waits for a preview frame after the first $1.
await_frame_after() {
    for _ in $(seq 300); do
        (($(frames) > $1)) && return 0
        sleep 0.1
    done
    fail "the preview showed no frame after frame $1"
}
point() { await "^$1 at " | awk '{print $(NF-1), $NF}'; }
# Mouse actions in the SDL window's pixels; each lets the loop take it in.
move() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.05
}
click() {
    move "$1" "$2"
    xdotool click "$3"
    sleep 0.2
}

await '^preview frame 1$' >/dev/null
window=$(timeout 30 xdotool search --sync --name '^Nimbrel Workbench$' | head -1)
[[ -n $window ]] || fail "no window named Nimbrel Workbench"

# The menu opens with its top-left corner at the click; its items are 19
# pixels high below a 2-pixel margin and the frame: Disable, a separator,
# Copy, Paste.
copy_dy=40
paste_dy=59

case $mode in
drag)
    read -r sx sy < <(point 'size swatch')
    click "$sx" "$sy" 1
    read -r kx ky < <(point 'size editor knot 1')
    before=$(frames)
    move "$kx" "$ky"
    xdotool mousedown 1
    sleep 0.1
    for dy in 10 20 30 40; do move "$((kx + dy / 4))" "$((ky + dy))"; done
    xdotool mouseup 1
    await_frame_after "$before"
    ;;
copy-paste)
    read -r ox oy < <(point 'opacity swatch')
    read -r sx sy < <(point 'size swatch')
    click "$ox" "$oy" 3
    click "$((ox + 30))" "$((oy + copy_dy))" 1
    before=$(frames)
    click "$sx" "$sy" 3
    click "$((sx + 30))" "$((sy + paste_dy))" 1
    await_frame_after "$before"
    ;;
fit)
    read -r sw sh < <(await '^screen ' | awk '{print $2, $3}')
    [[ "$sw $sh" == "$display_width $display_height" ]] ||
        fail "the screen is ${sw}x$sh on a ${display_width}x$display_height display"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    ((X >= 0 && Y >= 0 && X + WIDTH <= display_width && Y + HEIGHT <= display_height)) ||
        fail "the screen window at $X,$Y size ${WIDTH}x$HEIGHT is not on the display"
    read -r sx sy < <(point 'size swatch')
    read -r gx gy < <(point 'gradient swatch')
    click "$sx" "$sy" 1
    await '^size editor knot 0 at' >/dev/null
    reports=$(grep -c '^window ' "$log" || true)
    click "$gx" "$gy" 1
    for _ in $(seq 300); do
        (($(grep -c '^window ' "$log" || true) > reports)) && break
        sleep 0.1
    done
    # Smaller than the gradient editor's right edge and the main window's bottom.
    small_width=$((display_width > 1000 ? 900 : 820)) small_height=620
    xdotool windowsize "$window" "$small_width" "$small_height"
    await "^screen $small_width $small_height\$" >/dev/null
    sleep 0.5
    ;;
*)
    fail "unknown mode"
    ;;
esac

# Every window report lies inside the screen reported before it.
if [[ $mode == fit ]]; then
    awk '/^screen / { w = $2; h = $3; next }
         /^window / { n = NF; l = $(n-3); t = $(n-2); r = $(n-1); b = $n
                      if (l < 0 || t < 0 || r > w || b > h) { print "outside " w "x" h ": " $0; bad = 1 } }
         END { exit bad }' "$log" >"$out/outside.txt" || fail "a window reached past the screen: $(cat "$out/outside.txt")"
    (($(grep -c '^window ' "$log") >= 4)) || fail "fewer windows than the main window, preview and two editors"
fi

kill -TERM "$pid"
wait "$pid" || fail "the panel did not end cleanly"
trap - EXIT
[[ -f $out/end.nbsc && -f $out/end.nbsc.ini ]] || fail "nothing was saved at the end"

# The knot lines of one preset section ("i=type x y" and the exact ones);
# the file has the platform's CR LF line ends.
knots() {
    awk -v want="[$1]" '{ sub(/\r$/, "") } /^\[/ { inside = ($0 == want); next } inside && /^(Exact )?[0-9]+=/' \
        "$out/end.nbsc.ini"
}
size=$(knots 'Size Curve')
opacity=$(knots 'Opacity Curve')
[[ -n $size && -n $opacity ]] || fail "the saved presets lack the curves"
case $mode in
fit)
    # The picture of the screen as last shown has the window's new size.
    read -r png_width png_height < <(od -An -tu1 -j16 -N8 "$out/end.nbsc.png" |
        awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8}')
    [[ "$png_width $png_height" == "$small_width $small_height" ]] ||
        fail "the screen shown last is ${png_width}x$png_height, not ${small_width}x$small_height"
    ;;
drag)
    # The demo's size curve has knot 1 at (0.12, 1.0).
    if grep -Eq '^1=[0-9] 0\.120000 1\.000000$' <<<"$size"; then fail "knot 1 of the size curve did not move:
$size"; fi
    ;;
copy-paste)
    [[ $size == "$opacity" ]] || fail "the size curve is not the pasted opacity curve:
size:
$size
opacity:
$opacity"
    ;;
esac
echo "panel_xvfb $mode: passed"
