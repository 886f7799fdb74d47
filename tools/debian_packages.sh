# Sourced by demo.sh and test.sh: makes sure the Debian packages a command needs are installed; and by
# the tools that make Debian systems with mmdebstrap, for this machine's apt sources.
#
#   ensure_debian_packages LOG PACKAGE...
#
# Returns at once when every package is installed. As root it installs the missing ones without their
# recommendations, apt's own output going to LOG, and says how many it installed and what they took;
# the package lists are read afresh first when they are empty or lack one of the packages, as on a
# fresh system. Otherwise it names the missing packages with the line that installs them and fails.

ensure_debian_packages() {
  local log=$1 package
  shift
  local missing=()
  for package; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" != 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi

  export DEBIAN_FRONTEND=noninteractive
  mkdir -p "$(dirname "$log")"
  : >"$log"
  echo "Installing the Debian packages ${missing[*]} and what they need (apt-get's log: $log)"
  # A trial run fails on a package that no list names, which is every package while the lists are empty.
  if ! apt-get install --simulate --no-install-recommends -- "${missing[@]}" </dev/null >/dev/null 2>&1; then
    echo "Reading the package lists (apt-get update)"
    apt-get update </dev/null >>"$log" 2>&1 || { tail -n 5 "$log" >&2; return 1; }
  fi
  local install=(apt-get install -y --no-install-recommends -- "${missing[@]}")
  # A list older than the mirror names versions that are gone: read the lists again and retry once.
  if ! "${install[@]}" </dev/null >>"$log" 2>&1; then
    echo "apt-get install failed; reading the package lists again and retrying"
    { apt-get update && "${install[@]}"; } </dev/null >>"$log" 2>&1 || { tail -n 5 "$log" >&2; return 1; }
  fi
  local count fetched disk
  count=$(grep -c '^Setting up ' "$log" || true)
  fetched=$(sed -n 's/^Need to get \([^ ]* [^ ]*\).*/\1/p' "$log" | tail -n 1)
  disk=$(sed -n 's/^After this operation, \([^ ]* [^ ]*\).*/\1/p' "$log" | tail -n 1)
  echo "Installed $count Debian packages (${fetched:-nothing} fetched, ${disk:-no more} disk space)"
}

# Sets `sources` to this machine's apt source files and `apt_options` to mmdebstrap's --aptopt for the
# apt settings that reaching them needs (a proxy, dates it does not check).
host_apt_sources() {
  local file
  sources=()
  [ -s /etc/apt/sources.list ] && sources+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sources+=("$file")
  done
  apt_options=()
  for file in /etc/apt/apt.conf.d/*; do
    grep -q -E 'Acquire::(https?::Proxy|Check-Valid-Until|Check-Date)' "$file" 2>/dev/null && apt_options+=("--aptopt=$file")
  done
  return 0
}
