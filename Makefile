# Talvex: the two commands (make run, make test) and the benchmarks (make bench).
JOBS ?= $(shell nproc)
# Lets ccache share results between clones in other folders.
export CCACHE_BASEDIR := $(CURDIR)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# The sanitized test build compiles with clang when it is installed (scripts/install-deps installs
# it): the same tree builds in about a third less CPU time than with GCC. Full paths, so that a
# configured tree sees the same compiler again and keeps its cache.
TEST_CLANG := $(shell command -v clang-16 2>/dev/null)
TEST_CLANGXX := $(shell command -v clang++-16 2>/dev/null)
TEST_COMPILERS := $(if $(and $(TEST_CLANG),$(TEST_CLANGXX)),-DCMAKE_C_COMPILER=$(TEST_CLANG) -DCMAKE_CXX_COMPILER=$(TEST_CLANGXX))

.PHONY: run test bench deps

deps:
	@scripts/install-deps

run: deps
	@cmake -S . -B build/release -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target talvex
	@TALVEX_RESOURCES_DIR=$${TALVEX_RESOURCES_DIR:-$(CURDIR)/resources} build/release/src/ui/talvex

test: deps
	@cmake -S . -B build/test -G "$(GENERATOR)" $(TEST_COMPILERS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEX_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF -DTALVEX_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
