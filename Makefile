# Quillbeam: the README's commands. Each one installs what is missing first.
JOBS ?= $(shell nproc)
RUN_DIR   := build
TEST_DIR  := build-asan
BENCH_DIR := build-bench
FUZZ_DIR  := build-fuzz
FUZZ_SECONDS ?= 180
# Where make install puts the program; DESTDIR, when given, is put before it.
PREFIX ?= $(HOME)/.local

.PHONY: all deps run build install uninstall test bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS)

run: build
	./$(RUN_DIR)/quillbeam

install: build
	@DESTDIR="$(DESTDIR)" scripts/desktop-install install $(RUN_DIR) "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/desktop-install uninstall "$(PREFIX)"

test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON -DQB_BUILD_TESTS=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF -DQB_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	./$(BENCH_DIR)/bench/quillbeam_bench $(BENCH_ARGS)

fuzz:
	@scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BUILD_TESTS=OFF -DQB_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzzers $(FUZZ_DIR) $(FUZZERS)

clean:
	rm -rf $(RUN_DIR) $(TEST_DIR) $(BENCH_DIR) $(FUZZ_DIR)
