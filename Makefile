# Front door. `make test` installs what is missing, builds every preset and runs all tests.
JOBS ?= $(shell nproc)
BUILD = cmake --build --preset $(1) -j $(JOBS)

.PHONY: all deps native native-asan windows win32 win64 test test-native test-wine test-vm vm-image bench fuzz fixture-table test-large dist demo clean

all: native

deps:
	@bash scripts/deps.sh

native:
	cmake --preset native >/dev/null
	$(call BUILD,native)

native-asan:
	cmake --preset native-asan >/dev/null
	$(call BUILD,native-asan)

win32:
	cmake --preset win32 >/dev/null
	$(call BUILD,win32)

win64:
	cmake --preset win64 >/dev/null
	$(call BUILD,win64)

windows: win32 win64

test-native: native-asan
	ctest --preset native-asan -j $(JOBS)

test-wine: win64
	ctest --preset win64 -j $(JOBS)

# The 32-bit programs in the test VM (scripts/vm). Emulation is slow, and slower still beside a
# compile, so it runs only after every build is done.
vm-image:
	bash scripts/vm/image/build.sh >/dev/null

test-vm: deps win32 vm-image
	bash scripts/dist.sh >/dev/null
	TARNWICK_DIST=$(CURDIR)/dist ctest --test-dir build/win32 -L win32 --output-on-failure

test: deps
	$(MAKE) native native-asan windows
	$(MAKE) test-native test-wine
	$(MAKE) test-vm

bench: deps native
	bash scripts/bench.sh

# make fuzz FUZZ_SECONDS=600 [FUZZ_TARGET=name]
fuzz: deps
	cmake --preset fuzz >/dev/null
	$(call BUILD,fuzz)
	bash scripts/fuzz.sh

# Which fixture entries tarnzip, 7z, unzip and bsdtar each read right (a measurement, not a test).
fixture-table: native
	python3 scripts/fixture_table.py --misses build/native/bin/tarnzip ../shared/fixtures/zip

# Entries and offsets beyond 4 GiB through tarnzip: minutes, and 4.4 GB of scratch space in /tmp.
test-large: native
	python3 scripts/test_large.py build/native/bin/tarnzip

# The shipping folder: 32-bit setup.exe, Tarnwick.zip, Tarnwick.ini, SHA256SUMS.
dist: deps
	bash scripts/dist.sh

# The round trip under Wine, shown step by step, with screenshots in dist/screenshots/.
demo: deps
	bash scripts/demo.sh

clean:
	rm -rf build
