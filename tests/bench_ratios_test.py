"""What scripts/bench-ratios reads from a report: the speed-up of a threaded
entry, rate goals and figures other than time."""
import os
import sys
import types
import unittest

# The script has no .py name to import by: run its text as a module.
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "bench-ratios")
bench_ratios = types.ModuleType("bench_ratios")
with open(SCRIPT) as source:
    exec(compile(source.read(), SCRIPT, "exec"), bench_ratios.__dict__)


def entry(implementation, threads, real_ms, rate=None, **counters):
    """A Google Benchmark JSON entry as it reports a run on `threads` threads."""
    e = {"name": f"trace/{implementation}/scene/real_time/threads:{threads}", "run_type": "iteration",
         "real_time": real_ms, "cpu_time": real_ms * threads, "time_unit": "ms"}
    if rate is not None:
        e["items_per_second"] = rate
    e.update(counters)
    return e


class SpeedUp(unittest.TestCase):
    def speedups(self, entries):
        goals, goal_of, rates = {}, {}, {}
        table = bench_ratios.times({"benchmarks": entries}, False, goals, goal_of, rates)
        key, single = ("trace", "scene/threads:2"), ("trace", "scene/threads:1")
        return goal_of, {name: bench_ratios.speedup_of(table, rates, key, single, name) for name in ("ours", "peer")}

    def test_two_threads_sharing_the_work(self):
        # One thread traces the whole set in 24 ms. Two threads, each tracing
        # half, take 13.3 ms of wall time for the whole set: Google Benchmark
        # reports 6.67 ms per iteration (each thread's iterations counted) and
        # the rate of the whole: a speed-up of 1.8, not 3.6.
        goal_of, found = self.speedups([
            entry("ours", 1, 24.0, rate=1000.0),
            entry("ours", 2, 24.0 / 3.6, rate=1800.0, speedup_goal=1.85),
            entry("peer", 1, 6.0, rate=4000.0),
            entry("peer", 2, 6.0 / 4.0, rate=8000.0),
        ])
        self.assertAlmostEqual(found["ours"], 1.8)
        self.assertAlmostEqual(found["peer"], 2.0)
        self.assertEqual(goal_of[("trace", "scene/threads:2")], 1.85)

    def test_without_rates_the_time_counts_every_thread(self):
        _, found = self.speedups([entry("ours", 1, 24.0), entry("ours", 2, 24.0 / 3.6)])
        self.assertAlmostEqual(found["ours"], 1.8)
        self.assertIsNone(found["peer"])


class GoalsAndFigures(unittest.TestCase):
    def test_rate_goals_and_per_item_rates_of_a_slow_peer(self):
        # The brute force traces a slice of the rays per iteration: only the
        # rates compare.
        extras, rates = {}, {}
        bench_ratios.times({"benchmarks": [
            entry("ours", 1, 10.0, rate=6000.0, rategoal_brute=150.0, countable=1),
            {"name": "trace/brute/scene/real_time/threads:1", "run_type": "iteration", "real_time": 50.0,
             "cpu_time": 50.0, "time_unit": "ms", "items_per_second": 40.0},
        ]}, False, {}, {}, rates, extras)
        key = ("trace", "scene/threads:1")
        self.assertEqual(extras[key]["rategoals"], {"brute": 150.0})
        self.assertTrue(extras[key]["countable"])
        self.assertAlmostEqual(rates[key]["ours"] / rates[key]["brute"], 150.0)

    def test_a_value_counter_is_the_figure_compared(self):
        extras = {}
        table = bench_ratios.times({"benchmarks": [
            {"name": "memory/ours/scene/manual_time", "run_type": "iteration", "real_time": 300.0, "cpu_time": 1.0,
             "time_unit": "ms", "value_bytes_per_triangle": 120.0, "goal_peer": 1.5},
            {"name": "memory/peer/scene/manual_time", "run_type": "iteration", "real_time": 200.0, "cpu_time": 1.0,
             "time_unit": "ms", "value_bytes_per_triangle": 80.0},
        ]}, False, {}, {}, {}, extras)
        self.assertEqual(table[("memory", "scene")], {"ours": 120.0, "peer": 80.0})
        self.assertEqual(extras[("memory", "scene")]["unit"], "bytes_per_triangle")


class MemoryFigures(unittest.TestCase):
    def test_bytes_per_object_against_the_goal(self):
        report = {"benchmarks": [
            {"name": "curve_memory/ours/10/iterations:1", "run_type": "iteration", "real_time": 1.0,
             "cpu_time": 1.0, "time_unit": "ns", "bytes_per_object": 4096.0, "goal_bytes": 8192.0},
            {"name": "curve_memory/ours/100/iterations:1", "run_type": "iteration", "real_time": 1.0,
             "cpu_time": 1.0, "time_unit": "ns", "bytes_per_object": 51200.0, "goal_bytes": 40960.0},
            {"name": "curve/ours/10", "run_type": "iteration", "real_time": 1.0, "cpu_time": 1.0,
             "time_unit": "ns"},
        ]}
        found = bench_ratios.memory_figures(report)
        self.assertEqual(list(found), [("curve_memory", "10"), ("curve_memory", "100")])
        self.assertEqual(bench_ratios.memory_line("curve_memory/10", *found[("curve_memory", "10")]),
                         "curve_memory/10              ours 4.00 KB per object  0.50x the goal [goal <= 8.00 KB]")
        self.assertTrue(bench_ratios.memory_line("m", *found[("curve_memory", "100")]).endswith("MISSED]"))


if __name__ == "__main__":
    sys.exit(unittest.main())
