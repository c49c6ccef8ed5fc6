# Thin wrapper over CMake and CTest. `make run` and `make test` install whatever is missing first.
#   make run [file.png ...]      build and start Lorvane with these files (or ARGS="file.png")
#   make test                    build and run every test
#   make bench                   build and run the benchmarks, then time a fresh clone's make test (scripts/time-ci)
#   SANITIZE=1 make test         the same tests under AddressSanitizer and UBSan (separate build folder)
#   make install                 build and install for this user under ~/.local (PREFIX=/usr: for everyone, as root)
#   make uninstall               remove what the last make install wrote
#   make deb                     build and pack build/lorvane_<version>_amd64.deb

BUILD_DIR := build
CMAKE_ARGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(SANITIZE),1)
  BUILD_DIR := build-asan
  CMAKE_ARGS += -DLV_SANITIZE=ON
  export LSAN_OPTIONS := suppressions=$(CURDIR)/cmake/lsan.supp:print_suppressions=0
endif
JOBS ?= $(shell nproc)

# Lets a fresh clone in another folder reuse what earlier builds on this machine left in the cache.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps build run test bench install uninstall deb

PREFIX ?= $(HOME)/.local

# `make run a.png b.png`: the words after "run" are the program's arguments, not targets to make.
ifeq (run,$(firstword $(MAKECMDGOALS)))
  RUN_ARGS := $(wordlist 2,$(words $(MAKECMDGOALS)),$(MAKECMDGOALS))
  .PHONY: $(RUN_ARGS)
  $(eval $(RUN_ARGS):;@:)
endif

deps:
	@scripts/install-deps

# Configures again each time, so that a benchmark whose comparison library was installed since is built.
define configure_and_build
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
endef

build: deps
	$(configure_and_build)

run: build
	$(BUILD_DIR)/app/lorvane $(ARGS) $(RUN_ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 600 -j $(JOBS)

bench: deps
	@scripts/install-bench-deps
	$(configure_and_build)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@set -e; for b in $(BUILD_DIR)/bench/*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$(basename $$b)"; "$$b"; done
	@echo "== time-ci (a fresh clone's make test on 2 cores, no compiler cache; target 20 min)"
	@scripts/time-ci

# The prefix is made absolute here: the desktop entry names the installed program by its full path.
install: build
	@prefix=$$(realpath -m -- "$(PREFIX)") && cmake --install $(BUILD_DIR) --prefix "$$prefix"

uninstall:
	@cmake -DMANIFEST=$(CURDIR)/$(BUILD_DIR)/install_manifest.txt -P cmake/uninstall.cmake

deb: build
	@cd $(BUILD_DIR) && cpack -G DEB
