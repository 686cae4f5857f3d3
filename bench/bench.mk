# Benchmarks: `make bench` builds everything into build-bench/ (-O2) and prints one table of
# figures, each beside its reference measured in the same run (bench/run.sh).
BENCH_BUILD := build-bench
BENCH_LIBS  := -lbenchmark -lpthread \
  $(shell pkg-config --libs ncursesw 2>/dev/null || echo -lncursesw -ltinfo) -lvterm -lutil

.PHONY: bench bench-tool
bench:
	@mkdir -p $(BENCH_BUILD)
	@$(MAKE) --no-print-directory BUILD=$(BENCH_BUILD) SAN=0 -j8 bench-tool \
	  >$(BENCH_BUILD)/build.log 2>&1 || { tail -n 30 $(BENCH_BUILD)/build.log; exit 1; }
	@$(MAKE) --no-print-directory BUILD=$(BENCH_BUILD) SAN=0 -j8 $(BENCH_BUILD)/tolvanik \
	  >$(BENCH_BUILD)/tolvanik-build.log 2>&1 || { rm -f $(BENCH_BUILD)/tolvanik; \
	  echo "bench: $(BENCH_BUILD)/tolvanik does not build (see $(BENCH_BUILD)/tolvanik-build.log)"; }
	@bench/run.sh $(BENCH_BUILD)

bench-tool: $(BUILD)/bench/bench_tool $(BUILD)/mkdemo

$(BUILD)/bench/bench_tool: $(call obj_of,$(wildcard bench/*.cpp)) $(call libs_upto,editor)
	@mkdir -p $(dir $@)
	$(CXX) $(LDFLAGS) -o $@ $^ $(BENCH_LIBS)
