# TOLVANIK build. `make` builds build/tolvanik; `make test` builds and runs every test;
# `make demo` starts the editor on a scratch copy of the demo database; SAN=1 builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-san/.

CXX      ?= g++
CXXSTD   := -std=c++20
WARN     := -Wall -Wextra -Werror
ifeq ($(SAN),1)
BUILD    := build-san
OPT      := -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
LDSAN    := -fsanitize=address,undefined
else
BUILD    := build
OPT      := -O2 -g
LDSAN    :=
endif
CXXFLAGS += $(CXXSTD) $(WARN) $(OPT) -I. -MMD -MP
LDFLAGS  += $(LDSAN)

# Layers, bottom up. A test directory links its own layer and every layer below it.
LAYERS := platform kit/base kit/input kit/screen kit/windows kit/forms kit/prompt kit textlib editor

src_of = $(filter-out editor/main.cpp,$(wildcard $(1)/*.cpp))
lib_of = $(BUILD)/lib/$(subst /,_,$(1)).a
obj_of = $(patsubst %.cpp,$(BUILD)/obj/%.o,$(1))

ALL_SRC := $(foreach l,$(LAYERS),$(call src_of,$(l)))
LIBS    := $(foreach l,$(LAYERS),$(call lib_of,$(l)))

# Libraries below and including layer $(1), top first (static link order).
define libs_upto
$(shell n=0; for l in $(LAYERS); do n=$$((n+1)); if [ $$l = $(1) ]; then break; fi; done; \
  echo $(LAYERS) | tr ' ' '\n' | head -n $$n | tac | sed 's|/|_|g; s|^|$(BUILD)/lib/|; s|$$|.a|' | tr '\n' ' ')
endef

define layer_rules
$(call lib_of,$(1)): $(call obj_of,$(call src_of,$(1)))
	@mkdir -p $$(dir $$@)
	@rm -f $$@
	ar rcs $$@ $$^
endef
$(foreach l,$(LAYERS),$(eval $(call layer_rules,$(l))))

$(BUILD)/obj/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -c $< -o $@

# Test binaries: tests/<dir>/ where <dir> names a layer with / turned into _ (tests/kit_screen).
TEST_DIRS := $(sort $(notdir $(wildcard tests/*)))
TEST_DIRS := $(filter-out support fixtures fuzz,$(TEST_DIRS))
SUPPORT_SRC := $(wildcard tests/support/*.cpp)
TEST_BINS := $(foreach d,$(TEST_DIRS),$(if $(wildcard tests/$(d)/*.cpp),$(BUILD)/tests/$(d)))
TEST_LIBS := -lgtest -lgmock -lpthread -lvterm -lutil -ltinfo

define test_rules
$(BUILD)/tests/$(1): $(call obj_of,$(wildcard tests/$(1)/*.cpp) $(SUPPORT_SRC)) $(call libs_upto,$(subst _,/,$(1)))
	@mkdir -p $$(dir $$@)
	$(CXX) $(LDFLAGS) -o $$@ $(call obj_of,$(wildcard tests/$(1)/*.cpp) $(SUPPORT_SRC)) \
	  $(call libs_upto,$(subst _,/,$(1))) -lgtest_main $(TEST_LIBS)
endef
$(foreach d,$(TEST_DIRS),$(eval $(call test_rules,$(d))))

.PHONY: all test tests demo clean format lint san-test
all: $(BUILD)/tolvanik

$(BUILD)/tolvanik: $(call obj_of,editor/main.cpp) $(call libs_upto,editor)
	$(CXX) $(LDFLAGS) -o $@ $^ -ltinfo

$(BUILD)/mkdemo: $(call obj_of,tools/mkdemo.cpp)
	$(CXX) $(LDFLAGS) -o $@ $^

tests: $(TEST_BINS) $(BUILD)/tolvanik $(BUILD)/mkdemo

# Runs every test binary; tests that run the real program find it through TOLVANIK_BIN.
test: tests
	@TOLVANIK_BIN=$(abspath $(BUILD)/tolvanik) tools/run-tests.sh $(TEST_BINS)

san-test:
	$(MAKE) SAN=1 test

demo: $(BUILD)/tolvanik $(BUILD)/mkdemo
	@rm -rf $(BUILD)/demo && $(BUILD)/mkdemo $(BUILD)/demo
	@cd $(BUILD)/demo && ../tolvanik $(ARGS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

lint:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')
	tools/check-layers.sh
	cppcheck --quiet --error-exitcode=1 --enable=warning --std=c++20 --inline-suppr \
	  --suppress=missingIncludeSystem -I. $$(git ls-files 'platform/*.cpp' 'kit/*.cpp' 'textlib/*.cpp' 'editor/*.cpp')

clean:
	rm -rf build build-san build-bench build-fuzz

-include $(shell find $(BUILD)/obj -name '*.d' 2>/dev/null)

# Fuzz targets (clang + libFuzzer): `make fuzz` builds them, `make fuzz-run` runs each briefly.
-include tests/fuzz/fuzz.mk

# Benchmarks: `make bench` prints one table of figures beside their references.
-include bench/bench.mk
