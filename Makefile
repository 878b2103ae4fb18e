# The two commands that do everything: `make run` and `make test`.
# Each first installs what it needs and is missing (scripts/install-deps,
# with the build or the test list of scripts/packages).
BUILD ?= build
JOBS ?= $(shell nproc)
# The options of `make run`: every core, and a gallery of the finds in out/ (open out/index.html).
ARGS ?= --jobs 0 --gallery
# Where `make install` puts the program (bin/), its man page and its documents.
PREFIX ?= /usr/local
# The package's maintainer, "Name <address>" (`make package MAINTAINER=...`);
# by default Debian's DEBFULLNAME and DEBEMAIL, or git's user.name and user.email.
MAINTAINER ?=
SETUP = scripts/install-deps
PROGRAM = $(BUILD)/src/ifs-search

.PHONY: all build run install test sanitize bench package clean

all: build

# The Release build, configured, then built whole: the program, the man
# page, the tests and the benchmarks where their libraries are installed.
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(if $(MAINTAINER),"-DIFS_PACKAGE_MAINTAINER=$(MAINTAINER)")
define compile
$(configure)
cmake --build $(BUILD) -j $(JOBS)
endef

build:
	@$(SETUP) build
	$(compile)

# Builds the program alone and runs it inside out/, so the images it saves
# stay out of the checkout. A Ctrl-C ends it as a key does, with the
# program's own last line: status 130 is its interrupted end, not a failure
# of make's.
run:
	@$(SETUP) build
	@$(configure) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target ifs-search
	@echo "make run: the program is $(abspath $(PROGRAM)); make install puts it on PATH"
	@mkdir -p out
	@cd out && trap : INT && $(abspath $(PROGRAM)) $(ARGS) || { status=$$?; [ $$status -eq 130 ] || exit $$status; }

# The program, its man page and its documents under $(PREFIX): bin/ifs-search.
install:
	@$(SETUP) build
	$(compile)
	cmake --install $(BUILD) --prefix $(PREFIX)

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
# Optimised as the release is (at -O1 the suite runs twice as long), with
# line tables only: a finding's stack still names file and line, and the
# build takes a quarter less time than with full debug information.
SANITIZED_FLAGS = -O2 -g1 -DNDEBUG
define sanitized
cmake -S . -B build-$(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(SANITIZED_FLAGS)" \
  -DIFS_SANITIZE=$(2) -DIFS_BUILD_BENCH=OFF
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
# man page, the README, the copyright file and the changelog (apt-get install
# ./$(BUILD)/ifs-search_*.deb), its maintainer MAINTAINER.
package:
	@$(SETUP) build
	$(compile)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan build-tsan
