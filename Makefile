# The two commands that do everything: `make run` and `make test`.
# Each first installs what it needs and is missing (scripts/install-deps,
# with the build or the test list of scripts/packages).
BUILD ?= build
JOBS ?= $(shell nproc)
# The options of `make run`: every core, and a gallery of the finds in out/ (open out/index.html).
ARGS ?= --jobs 0 --gallery
SETUP = scripts/install-deps

.PHONY: all build run test sanitize bench package clean

all: build

define compile
cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
cmake --build $(BUILD) -j $(JOBS)
endef

build:
	@$(SETUP) build
	$(compile)

# Runs the program inside out/, so the images it saves stay out of the checkout.
run:
	@$(SETUP) build
	$(compile)
	mkdir -p out
	cd out && ../$(BUILD)/src/ifs-search $(ARGS)

test:
	@$(SETUP) test
	$(compile)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, then in one with ThreadSanitizer (build-asan/,
# build-tsan/); any finding fails the test it happens in.
comma := ,
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp \
  IFS_TEST_SLOWDOWN=5
define sanitized
cmake -S . -B build-$(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIFS_SANITIZE=$(2) -DIFS_BUILD_BENCH=OFF
cmake --build build-$(1) -j $(JOBS)
$(SANITIZER_ENV) ctest --test-dir build-$(1) --output-on-failure -j $(JOBS)
endef

sanitize:
	@$(SETUP) test
	$(call sanitized,asan,address$(comma)undefined)
	$(call sanitized,tsan,thread)

bench:
	@$(SETUP) test
	$(compile)
	$(BUILD)/bench/ifs_bench

# The Debian package, $(BUILD)/ifs-search_VERSION_ARCH.deb: the program, its
# man page and the README (apt-get install ./$(BUILD)/ifs-search_*.deb).
package:
	@$(SETUP) build
	$(compile)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-tsan
