# Sourced by the scripts, from the repository's root, for what they all begin with.
#
#   . scripts/common.sh
#   build release zelk-node-setup zelk-devsim
#
# A simulator beside a command is scripts/with-simulator's job.

# ZELK_JOBS caps the parallel jobs on a machine shared with others.
jobs=${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The project's dependencies, checked once per script.
dependencies() {
    [ -n "${deps_checked:-}" ] || scripts/install-deps
    deps_checked=1
}

# PRESET configured and built, its dependencies first: the TARGETs given, else all.
build() {
    preset=$1
    shift
    dependencies
    cmake --preset "$preset" >/dev/null
    if [ $# -gt 0 ]; then
        cmake --build --preset "$preset" -j "$jobs" --target "$@"
    else
        cmake --build --preset "$preset" -j "$jobs"
    fi
}
