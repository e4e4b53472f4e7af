# Two commands do everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and opens the application
#   make test   installs what is missing, builds with sanitizers and runs every test
JOBS ?= $(shell nproc)

.PHONY: deps run test build clean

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

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVCHIME_TESTS=OFF >/dev/null
	@cmake --build build/bench -j $(JOBS)

clean:
	rm -rf build
