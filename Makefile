# The two commands that do everything: `make run` and `make test`.
# Each first installs what it needs and is missing (scripts/install-deps,
# with the build or the test list of scripts/packages).
BUILD ?= build
JOBS ?= $(shell nproc)
# The options of `make run`: a gallery of the finds in out/ (open out/index.html).
ARGS ?= --gallery
SETUP = scripts/install-deps

.PHONY: all build run test bench clean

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

bench:
	@$(SETUP) test
	$(compile)
	$(BUILD)/bench/ifs_bench

clean:
	rm -rf $(BUILD)
