# The commands of the README:
#   make demo   set up, build the workbench and run its demo (the library's main job)
#   make test   set up, build and pass the test suite
#   make panel  set up, build and open the demo's panel on the display, to try it by hand
#   make monkey random input over the panel, headless (MONKEY_SECONDS, MONKEY_SEED)
.PHONY: bootstrap build demo panel test asan-test tsan-test fuzz-smoke bench install clean monkey monkey-asan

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

# A seeded random-input run over the panel, headless (SDL's dummy driver):
# MONKEY_SECONDS long, with MONKEY_SEED (a new seed each run when empty; the
# run prints it, and a failure prints how to replay it).
MONKEY_SECONDS ?= 60
MONKEY_SEED ?=
monkey: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target nimbrel-monkey
	build/default/bin/nimbrel-monkey --seconds $(MONKEY_SECONDS) $(if $(MONKEY_SEED),--seed $(MONKEY_SEED))

# The same under AddressSanitizer and UndefinedBehaviorSanitizer, one run per
# seed of MONKEY_SEEDS (CI: fixed seeds). SDL and X keep allocations to the
# end of the process, so leak reports are off; everything else is checked.
MONKEY_SEEDS ?= 1 2
monkey-asan: bootstrap
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS) --target nimbrel-monkey
	@for seed in $(MONKEY_SEEDS); do \
		ASAN_OPTIONS=detect_leaks=0 build/asan/bin/nimbrel-monkey --seconds $(MONKEY_SECONDS) --seed $$seed || exit 1; \
	done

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
