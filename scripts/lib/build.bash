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
  # Ninja's default status, spelt out so that a caller's own NINJA_STATUS cannot hide it. Read
  # line by line as the build writes, where awk would gather its input in blocks first.
  NINJA_STATUS='[%f/%t] ' cmake --build "$@" | {
    local line done total planned=-1 shown=-1 tenth
    while IFS= read -r line || [ -n "$line" ]; do
      if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
        done=$((10#${BASH_REMATCH[1]}))
        total=$((10#${BASH_REMATCH[2]}))
        # A build that plans anew (CMake run again) starts its count again.
        if [ "$total" -ne "$planned" ]; then
          planned=$total
          shown=-1
        fi
        [ "$total" -gt 0 ] && tenth=$((done * 10 / total)) || tenth=10
        if [ "$done" -gt 0 ] && [ "$tenth" -gt "$shown" ]; then
          echo "   built $done of $total steps ($((done * 100 / total))%)"
          shown=$tenth
        fi
      else
        printf '%s\n' "$line"
      fi
    done
  }
  return "${PIPESTATUS[0]}"
}
