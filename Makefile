# The project's two commands: `make demo` and `make test`; `make package` makes the Debian package.
JOBS        ?= $(shell nproc)
BUILD       ?= build
TEST_DIR    := $(BUILD)/test
RELEASE_DIR := $(BUILD)/release
FUZZ_DIR    := $(BUILD)/fuzz
PACKAGE_DIR := $(BUILD)/package
TSAN_DIR    := $(BUILD)/tsan
# What the package holds; the release folder is shared with `make demo`.
PACKAGE_TARGETS := Aurolen_VST3 Aurolen_LV2 Aurolen_Standalone aurolen-render aurolen-artwork
FUZZ_SECONDS ?= 30

.PHONY: setup demo test release release-config package update-list update-list-args test-build fuzz-build tsan-build install clean

setup:
	@bash scripts/setup.sh

release-config: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DAUROLEN_TESTS=OFF

release: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS)

package: release-config
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target $(PACKAGE_TARGETS)
	@bash scripts/package.sh $(RELEASE_DIR) $(PACKAGE_DIR)

# The signed update list for the package (see docs/updates.md):
#   make update-list KEY=~/orvane-update.key URL=https://downloads.orvane.audio/aurolen
update-list: update-list-args package
	cmake --build $(RELEASE_DIR) --target update_sign
	@bash scripts/update-list.sh --deb "$$(ls -t $(PACKAGE_DIR)/gyrelle-aurolen_*.deb | head -1)" --key "$(KEY)" \
	  --url-base "$(URL)" --signer $(RELEASE_DIR)/tools/update-sign/update_sign --out $(PACKAGE_DIR)/manifest.json

update-list-args:
	@test -n "$(KEY)" -a -n "$(URL)" || { echo "usage: make update-list KEY=secret-key-file URL=download-folder-address"; exit 2; }

install: release
	@bash scripts/install-plugins.sh $(RELEASE_DIR)

demo: install
	@bash scripts/demo.sh $(RELEASE_DIR)

fuzz-build: setup
	@if command -v clang++ >/dev/null; then \
	  cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUROLEN_TESTS=OFF -DAUROLEN_FUZZ=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
	    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
	    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
	  && cmake --build $(FUZZ_DIR) -j $(JOBS) --target all_fuzzers; \
	else echo "clang not found: fuzz targets skipped"; fi

# The unit tests and the host harness with the bundles it loads, built again by clang with
# ThreadSanitizer in a folder of their own.
tsan-build: setup
	@if command -v clang++ >/dev/null; then \
	  cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUROLEN_TESTS=ON -DAUROLEN_TSAN=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    "-DCMAKE_C_FLAGS=-fsanitize=thread" "-DCMAKE_CXX_FLAGS=-fsanitize=thread" \
	    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread" \
	    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread" \
	  && cmake --build $(TSAN_DIR) -j $(JOBS) --target all_unit_tests aurolen-host-harness; \
	else echo "clang not found: ThreadSanitizer build skipped"; fi

test-build: setup fuzz-build tsan-build
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUROLEN_TESTS=ON \
	  -DAUROLEN_FUZZ_BIN_DIR=$(if $(wildcard $(FUZZ_DIR)/all_fuzzers.stamp),$(abspath $(FUZZ_DIR)),) \
	  -DAUROLEN_FUZZ_SECONDS=$(FUZZ_SECONDS) -DAUROLEN_PACKAGE_DIR=$(abspath $(PACKAGE_DIR))
	cmake --build $(TEST_DIR) -j $(JOBS)

# The package tests check the package `make package` made from the release folder.
test: test-build package
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 900
	@if [ -f $(TSAN_DIR)/CTestTestfile.cmake ]; then \
	  cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	    ctest --output-on-failure -j $(JOBS) --timeout 900 -LE "hosts|package" \
	      -E "^(hrir\\.blob_matches_generator|kit\\.gallery_sheet_is_current)$$"; fi

clean:
	rm -rf $(BUILD)
