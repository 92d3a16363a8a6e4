# Shorthands for the scripts in scripts/.
.PHONY: play test build bench
play:
	scripts/play
test:
	scripts/test
build:
	scripts/build
bench: build
	build/bench/zentrik_bench
