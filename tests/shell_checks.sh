# Shared by the shell checks: a scratch folder, counted failures, exit 77 for a missing tool, the summary.
# Sourced, not run; the caller has set -euo pipefail.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# CTest shows exit status 77 as skipped.
skip() {
  echo "SKIP: $*"
  exit 77
}

# The last step of a check: exit 1 if any check failed.
finish_checks() {
  local what=$1
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$what: all checks passed"
}
