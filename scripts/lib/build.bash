# Sourced by the scripts that build. build_showing_progress runs `cmake --build` with the given
# arguments and shows that the build moves without a line per step: on a terminal the build
# tool keeps its own status line; into a log or a pipe its step lines are cut down to the first
# and one at each tenth of the steps. Compiler messages and failures show in full; the build's
# exit status is the function's.
build_showing_progress() {
  if [ -t 1 ]; then
    cmake --build "$@"
    return
  fi
  # Ninja's default status, spelt out so that a caller's own NINJA_STATUS cannot hide it.
  NINJA_STATUS='[%f/%t] ' cmake --build "$@" | awk '
    /^\[[0-9]+\/[0-9]+\] / {
      split(substr($1, 2, length($1) - 2), n, "/")
      done = n[1] + 0; total = n[2] + 0
      # A build that plans anew (CMake run again) starts its count again.
      if (total != planned) { planned = total; shown = -1 }
      tenth = total > 0 ? int(done * 10 / total) : 10
      if (done > 0 && tenth > shown) {
        printf "   built %d of %d steps (%d%%)\n", done, total, int(done * 100 / total)
        fflush()
        shown = tenth
      }
      next
    }
    { print; fflush() }'
  return "${PIPESTATUS[0]}"
}
