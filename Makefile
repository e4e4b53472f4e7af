# Two commands do everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and opens the application
#   make test   installs what is missing, builds with sanitizers and runs every test
# and one more checks the threads:
#   make check-threads   builds with ThreadSanitizer in build/tsan and runs every test
JOBS ?= $(shell nproc)

.PHONY: deps run test check-threads build clean

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVCHIME_TESTS=OFF -DCORVCHIME_BENCH=OFF >/dev/null
	@cmake --build build/app -j $(JOBS) --target corvchime

run: build
	@./build/app/desktop/corvchime $(ARGS)

test: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVCHIME_SANITIZE=ON -DCORVCHIME_WERROR=ON -DCORVCHIME_BENCH=OFF >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# A report fails its test; what the libraries underneath report is suppressed, with the reason
# for each, in scripts/tsan-suppressions.txt.
check-threads: deps
	@cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVCHIME_SANITIZE_THREADS=ON -DCORVCHIME_WERROR=ON -DCORVCHIME_BENCH=OFF >/dev/null
	@cmake --build build/tsan -j $(JOBS)
	@cd build/tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan-suppressions.txt halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVCHIME_TESTS=OFF >/dev/null
	@cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
