# The two commands a newcomer needs:
#   make run    builds Helixbench (the program alone) and starts it
#   make test   builds everything and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build program setup clean

setup:
	@scripts/setup.sh

# The default preset of CMakePresets.json, in $(BUILD).
$(BUILD)/CMakeCache.txt: | setup
	cmake --preset default -B $(BUILD)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it links: no test is built before it starts.
program: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target helixbench

run: program
	./$(BUILD)/app/helixbench

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
