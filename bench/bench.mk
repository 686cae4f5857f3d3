# Benchmarks: `make bench` builds the benchmark tool, the program and the demo maker into
# build-bench/ (the bench preset, -O2) and prints one table of figures, each beside its
# reference measured in the same run (bench/run.sh).
BENCH_BUILD := build-bench

bench:
	$(call configure,$(BENCH_BUILD),-DTOLVANIK_BENCH=ON -DTOLVANIK_TESTS=OFF)
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_tool tolvanik mkdemo \
	  >$(BENCH_BUILD)/build.log 2>&1 || { tail -n 30 $(BENCH_BUILD)/build.log; exit 1; }
	@bench/run.sh $(BENCH_BUILD)
