# The commands of the README:
#   make demo   set up, build the workbench and run its demo (the library's main job)
#   make test   set up, build and pass the test suite
#   make panel  set up, build and open the demo's panel on the display, to try it by hand
.PHONY: bootstrap build demo panel test asan-test tsan-test fuzz-smoke bench install clean

JOBS ?= 2
WORKBENCH = build/default/bin/nimbrel-workbench

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

# The demo builds only the workbench and what it loads (the module, the demo
# client, the platform stand-ins and the interactive backend); `make test`
# builds the rest.
demo: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target nimbrel-workbench
	$(WORKBENCH) demo --out build/demo

# The demo's panel with its live preview on the current display (only the
# workbench and what it loads are built).
panel: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target nimbrel-workbench
	$(WORKBENCH) panel

test: build
	ctest --preset default

asan-test: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# Only the threaded tests run under ThreadSanitizer, so only they (and the
# workbench, whose demo and panel preview render from several threads, with
# the panel screenshots' checker) are built.
TSAN_TARGETS = $(basename $(notdir $(wildcard tests/*thread*_test.cpp tests/*/*thread*_test.cpp))) nimbrel-workbench NimbrelDemoClient workbench_panel_check

tsan-test: bootstrap
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TARGETS)
	ctest --preset tsan

# Every fuzz target for FUZZ_SECONDS from its seed corpus; fails on a finding.
FUZZ_SECONDS ?= 45
fuzz-smoke: bootstrap
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers -j $(JOBS)
	fuzz/smoke build/fuzz/bin $(FUZZ_SECONDS)

bench: build
	scripts/bench-ratios build/default/bin

clean:
	rm -rf build
