# Talvex: the two commands (make run, make test) and the benchmarks (make bench).
JOBS ?= $(shell nproc)
# Test cases spend much of their time waiting on virtual displays, timers and the emulated
# module rather than computing: two more cases than cores keep the cores busy (on 2 cores the
# tests end in about two thirds of the time).
TEST_JOBS ?= $(shell echo $$(($(JOBS) + 2)))
# Lets ccache share results between clones in other folders.
export CCACHE_BASEDIR := $(CURDIR)
# All builds compile with clang when it is installed (scripts/install-deps installs it), so the
# tests test what ships: the sanitized test build takes about a third less CPU time than with GCC.
# Without it all fall back to the default compiler. Full paths, so that a configured tree sees the
# same compiler again and keeps its cache. The generator and the compiler are looked up by the
# shell when a recipe runs, after `deps` has installed them: a variable of make would be decided
# when the Makefile is read, and a first run would compile with the default compiler.
CONFIGURE = cmake -S . -B $(1) -G "$$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo 'Unix Makefiles')" \
	$$(c=$$(command -v clang-16) && cxx=$$(command -v clang++-16) && echo "-DCMAKE_C_COMPILER=$$c -DCMAKE_CXX_COMPILER=$$cxx")
# A compiler takes its memory from malloc in many small steps, each new page a fault in the kernel;
# with this setting malloc asks for transparent huge pages, and a cold build spends about a third
# less time in the kernel (a kernel that offers none on request ignores it).
BUILD_ENV := GLIBC_TUNABLES=$(if $(GLIBC_TUNABLES),$(GLIBC_TUNABLES):)glibc.malloc.hugetlb=1

.PHONY: run test bench deps net-access

deps:
	@scripts/install-deps

run: deps
	@$(call CONFIGURE,build/release) -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF >/dev/null
	@$(BUILD_ENV) cmake --build build/release -j $(JOBS) --target talvex
	@TALVEX_RESOURCES_DIR=$${TALVEX_RESOURCES_DIR:-$(CURDIR)/resources} build/release/src/ui/talvex

# The program captures and sends raw frames on the module's network: it needs CAP_NET_RAW (and
# CAP_NET_ADMIN for the adapter's settings), never root as a whole. A build replaces the binary,
# so this runs once after each build; setting capabilities takes root once.
net-access:
	@scripts/net-access build/release/src/ui/talvex

# The benchmark programs are built here too (sanitized, not run): one that no longer builds or
# links fails the tests.
test: deps
	@$(call CONFIGURE,build/test) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEX_SANITIZE=ON -DTALVEX_BENCH=ON >/dev/null
	@$(BUILD_ENV) cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(TEST_JOBS)

bench: deps
	@$(call CONFIGURE,build/bench) -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF -DTALVEX_BENCH=ON >/dev/null
	@$(BUILD_ENV) cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
