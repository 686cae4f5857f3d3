# Fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), kept apart from
# the normal build in build-fuzz/ (the fuzz preset). `make fuzz` builds every target; `make
# fuzz-run` runs each for FUZZ_SECONDS over a scratch copy of its corpus and fails when one of
# them crashes. A crash leaves its input in build-fuzz/run/<target>/artifacts/ and the log
# beside it; replay it with `build-fuzz/<target> <file>`. FUZZ_ASSERTS=0 drops libstdc++'s
# bounds checks.

FUZZ_CXX     ?= clang++
FUZZ_OUT     ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_ASSERTS ?= 1

fuzz:
	$(call configure,$(FUZZ_OUT),-DTOLVANIK_FUZZ=ON -DTOLVANIK_TESTS=OFF \
	  -DTOLVANIK_FUZZ_ASSERTS=$(if $(filter 1,$(FUZZ_ASSERTS)),ON,OFF), \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX))
	@cmake --build $(FUZZ_OUT) -j $(JOBS)

# Every target in turn, the rest still running after a crash; one line each: target,
# executions, coverage, result. The whole run takes about as many times FUZZ_SECONDS as there
# are targets. Paths are absolute because some targets change directory while they run.
fuzz-run: fuzz
	@fail=0; while read -r t maxlen; do \
	  d=$(abspath $(FUZZ_OUT))/run/$$t; mkdir -p $$d/corpus $$d/artifacts; \
	  cp -n tests/fuzz/corpus/$$t/* $$d/corpus/ 2>/dev/null; \
	  dict=; [ -f tests/fuzz/$$t.dict ] && dict=-dict=tests/fuzz/$$t.dict; \
	  $(FUZZ_OUT)/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$$maxlen -timeout=10 \
	    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$$d/artifacts/ $$dict \
	    $$d/corpus >$$d/log 2>&1; rc=$$?; \
	  execs=$$(sed -n 's/^stat::number_of_executed_units: *//p; s/^[#]\([0-9]*\)\t.*/\1/p' $$d/log | tail -n 1); \
	  cov=$$(grep -o 'cov: [0-9]*' $$d/log | tail -n 1 | tr -dc 0-9); \
	  if [ $$rc -eq 0 ]; then res=ok; else res="CRASH: see $$d/log and $$d/artifacts/"; fail=1; fi; \
	  printf '%-14s %10s execs  cov %-6s %s\n' $$t "$${execs:-?}" "$${cov:-?}" "$$res"; \
	done < $(FUZZ_OUT)/fuzz-targets.txt; exit $$fail

fuzz-clean:
	rm -rf $(FUZZ_OUT)
