# Fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer), kept apart from
# the normal build in build-fuzz/. `make fuzz` builds every target; `make fuzz-run` runs each
# for FUZZ_SECONDS over a scratch copy of its corpus and fails when one of them crashes.
# A crash leaves its input in build-fuzz/run/<target>/artifacts/ and the log beside it;
# replay it with `build-fuzz/<target> <file>`.

FUZZ_CXX     ?= clang++
FUZZ_OUT     ?= build-fuzz
FUZZ_SECONDS ?= 30
# libstdc++'s own bounds checks (string_view, string, vector indexes) catch reads past a view
# that stay inside the buffer, which the address sanitizer cannot see. FUZZ_ASSERTS=0 drops them.
FUZZ_ASSERTS ?= 1

FUZZ_SANFLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all
FUZZ_COMMON   := -std=c++20 -O1 -g -fno-omit-frame-pointer -I. -MMD -MP $(FUZZ_SANFLAGS) \
                 $(if $(filter 1,$(FUZZ_ASSERTS)),-D_GLIBCXX_ASSERTIONS)
# The project's own sources get coverage instrumentation; their warnings are judged by the
# project's compiler (g++), not by clang here.
FUZZ_LIBFLAGS := $(FUZZ_COMMON) -fsanitize=fuzzer-no-link -w
FUZZ_TGTFLAGS := $(FUZZ_COMMON) -fsanitize=fuzzer-no-link -Wall -Wextra -Werror

# Target name, the layers it links (top first) and the longest input worth trying.
FUZZ_TARGETS := colorcode dosname conv term_input record_screen
FUZZ_LAYERS_colorcode     := textlib kit/base platform
FUZZ_LAYERS_dosname       := platform
FUZZ_LAYERS_conv          := kit/base platform
FUZZ_LAYERS_term_input    := platform
FUZZ_LAYERS_record_screen := editor textlib kit kit/prompt kit/forms kit/windows kit/screen \
                             kit/input kit/base platform
FUZZ_MAXLEN_colorcode     := 1200
FUZZ_MAXLEN_dosname       := 300
FUZZ_MAXLEN_conv          := 300
FUZZ_MAXLEN_term_input    := 600
FUZZ_MAXLEN_record_screen := 120

fuzz_lib_of = $(FUZZ_OUT)/lib/$(subst /,_,$(1)).a
fuzz_objs_of = $(patsubst %.cpp,$(FUZZ_OUT)/obj/%.o,$(filter-out editor/main.cpp,$(wildcard $(1)/*.cpp)))

$(FUZZ_OUT)/obj/tests/fuzz/%.o: tests/fuzz/%.cpp
	@mkdir -p $(dir $@)
	$(FUZZ_CXX) $(FUZZ_TGTFLAGS) -c $< -o $@

$(FUZZ_OUT)/obj/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(FUZZ_CXX) $(FUZZ_LIBFLAGS) -c $< -o $@

define fuzz_layer_rule
$(call fuzz_lib_of,$(1)): $(call fuzz_objs_of,$(1))
	@mkdir -p $$(dir $$@)
	@rm -f $$@
	ar rcs $$@ $$^
endef
$(foreach l,$(LAYERS),$(eval $(call fuzz_layer_rule,$(l))))

# The shell commands of one run: the target over a scratch copy of its corpus (new finds stay
# in build-fuzz/run/), then one line: target, executions, coverage, result. Paths are absolute
# because some targets change directory while they run.
define fuzz_run_cmd
d=$(abspath $(FUZZ_OUT))/run/$(1); mkdir -p $$d/corpus $$d/artifacts; \
cp -n tests/fuzz/corpus/$(1)/* $$d/corpus/ 2>/dev/null; \
dict=; [ -f tests/fuzz/$(1).dict ] && dict=-dict=tests/fuzz/$(1).dict; \
$(FUZZ_OUT)/$(1) -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAXLEN_$(1)) -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$$d/artifacts/ $$dict \
  $$d/corpus >$$d/log 2>&1; rc=$$?; \
execs=$$(sed -n 's/^stat::number_of_executed_units: *//p; s/^[#]\([0-9]*\)\t.*/\1/p' $$d/log | tail -n 1); \
cov=$$(grep -o 'cov: [0-9]*' $$d/log | tail -n 1 | tr -dc 0-9); \
if [ $$rc -eq 0 ]; then res=ok; else res="CRASH: see $$d/log and $$d/artifacts/"; fi; \
printf '%-14s %10s execs  cov %-6s %s\n' $(1) "$${execs:-?}" "$${cov:-?}" "$$res"; \
[ $$rc -eq 0 ]
endef

define fuzz_target_rule
$(FUZZ_OUT)/$(1): $(FUZZ_OUT)/obj/tests/fuzz/$(1)_fuzz.o $(foreach l,$(FUZZ_LAYERS_$(1)),$(call fuzz_lib_of,$(l)))
	$(FUZZ_CXX) -fsanitize=fuzzer $(FUZZ_SANFLAGS) -o $$@ $$^

fuzz-run-$(1): $(FUZZ_OUT)/$(1)
	@$$(call fuzz_run_cmd,$(1))

endef
$(foreach t,$(FUZZ_TARGETS),$(eval $(call fuzz_target_rule,$(t))))

.PHONY: fuzz fuzz-run fuzz-clean $(addprefix fuzz-run-,$(FUZZ_TARGETS))
fuzz: $(addprefix $(FUZZ_OUT)/,$(FUZZ_TARGETS))

# Every target in turn, the rest still running after a crash; the whole run takes about five
# times FUZZ_SECONDS.
fuzz-run: fuzz
	@fail=0; $(foreach t,$(FUZZ_TARGETS),( $(call fuzz_run_cmd,$(t)) ) || fail=1;) exit $$fail

fuzz-clean:
	rm -rf $(FUZZ_OUT)

-include $(shell find $(FUZZ_OUT)/obj -name '*.d' 2>/dev/null)
