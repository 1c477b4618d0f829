# Sourced by the CI steps: run_parallel JOBS FUNCTION ITEM... calls
# FUNCTION ITEM for every item, at most JOBS at a time, and waits for all.
# The function records its own result; run_parallel ignores exit statuses.
run_parallel() {
  local jobs="$1" function="$2" running=0 item
  shift 2
  for item in "$@"; do
    if ((running >= jobs)); then
      wait -n || true
      running=$((running - 1))
    fi
    "$function" "$item" &
    running=$((running + 1))
  done
  wait || true
}
