# Entry points for people and CI. Everything goes through one CMake build.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: deps configure configure-run build test test-asan bench-build bench run fuzz install clean

# Each target installs only the packages it needs (scripts/install-deps names the sets);
# `make deps` installs them all.
deps:
	@bash scripts/install-deps run test asan bench fuzz

# The program and the framework library alone. A fresh build folder leaves the tests and
# benchmarks out, so their tools are not needed; one that `make test` set up keeps them.
configure-run:
	@bash scripts/install-deps run
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DMT_TESTS=OFF -DMT_BENCH=OFF)

configure:
	@bash scripts/install-deps test
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMT_TESTS=ON \
	  -DMT_BENCH=OFF

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every suite labelled asan (model, common, toolbox, shell, framework, fuzz replays) under
# AddressSanitizer and UndefinedBehaviorSanitizer; tests/lsan.supp names the leaks skipped.
test-asan:
	@bash scripts/install-deps asan
	cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DMT_SANITIZE=ON -DMT_TESTS=ON \
	  -DMT_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L asan

# The benchmarks, built without running them (CI builds them so that they cannot rot).
bench-build:
	@bash scripts/install-deps bench
	cmake -S . -B build-release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DMT_TESTS=ON -DMT_BENCH=ON
	cmake --build build-release -j $(JOBS)

bench: bench-build
	@for b in $$(find build-release/bench -name 'bench_*' -type f -perm -u+x | sort); do \
	  echo "== $$b"; "$$b" || exit 1; done

# Runs every fuzz target for FUZZ_SECONDS each with FUZZ_WORKERS processes over a shared
# corpus (clang, libFuzzer, ASan+UBSan).
FUZZ_SECONDS ?= 120
FUZZ_WORKERS ?= 4
fuzz:
	@bash scripts/install-deps fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_WORKERS=$(FUZZ_WORKERS) JOBS=$(JOBS) bash scripts/fuzz

# Only what the program needs: the program and the framework library.
run: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target marktally vexokit
	$(BUILD)/marktally/shell/marktally $(ARGS)

# Installs the program, the framework library it opens (lib/, found through its run path,
# which names that folder alone), its guide, the desktop entry and the .mtb document type.
# Only those two are built. The desktop's caches are brought up to date where their tools
# are installed.
PREFIX ?= $(HOME)/.local
install: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target marktally vexokit
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@if command -v update-mime-database >/dev/null 2>&1; then \
	  update-mime-database "$(DESTDIR)$(PREFIX)/share/mime" || true; fi
	@if command -v update-desktop-database >/dev/null 2>&1; then \
	  update-desktop-database "$(DESTDIR)$(PREFIX)/share/applications" || true; fi

clean:
	rm -rf $(BUILD) $(ASAN) build-release build-fuzz
