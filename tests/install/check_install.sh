#!/usr/bin/env bash
# Checks the installed tree: cmake --install into a staging folder, the manual pages, the Debian package.
# Usage: check_install.sh stage|man|deb BUILD_DIR STAGING_DIR
# The build is configured and built by the caller. Exit status 77 means a needed tool is not
# installed (CTest shows the test as skipped). The package is checked with lintian when lintian is
# installed, and installed with dpkg only when run as root with QUA_DPKG_INSTALL=1.
set -euo pipefail

mode=$1
build=$2
staging=$3
package=quarton-kiosk
doc=usr/share/doc/$package
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Everything the install puts under the prefix, and nothing else.
expected_files() {
  sort <<EOF
usr/bin/quafinal
usr/bin/quastart
$doc/changelog.Debian.gz
$doc/copyright
$doc/examples/kiosk-settings.conf
$doc/kiosk.md
usr/sbin/quarton-kiosk-setup
usr/share/$package/90-kiosk.conf
usr/share/$package/autologin.conf
usr/share/$package/kiosk-game.sh
usr/share/$package/kiosk-logind.conf
usr/share/$package/kiosk-novt.map
usr/share/$package/kiosk-session.sh
usr/share/$package/kiosk-system.conf
$doc/quamenu.dat
usr/share/lintian/overrides/$package
usr/share/man/de/man1/quafinal.1.gz
usr/share/man/de/man1/quastart.1.gz
usr/share/man/man8/quarton-kiosk-setup.8.gz
EOF
}

source "$(dirname "${BASH_SOURCE[0]}")/../shell_checks.sh"

# The same list must come out of a staged tree and out of the package.
check_file_list() {
  local what=$1 listed=$2
  diff <(expected_files) <(sort <<<"$listed") >/dev/null ||
    fail "$what holds other files than expected:"$'\n'"$(diff <(expected_files) <(sort <<<"$listed") || true)"
}

check_launch_file() {
  local file=$1 lines
  # Three lines, each ended by CR LF, and no bare LF anywhere.
  lines=$(tr -cd '\n' < "$file" | wc -c)
  [ "$lines" -eq 3 ] || fail "quamenu.dat has $lines lines, not 3"
  [ "$(grep -c $'\r$' "$file")" -eq 3 ] || fail "quamenu.dat's lines do not all end with CR LF"
  [ "$(sed -n 3p "$file" | tr -d '\r')" = quafinal ] || fail "quamenu.dat's end command is not quafinal"
  [ -n "$(sed -n 2p "$file" | tr -d '\r')" ] || fail "quamenu.dat's password is empty"
  [ -n "$(sed -n 1p "$file" | tr -d '\r')" ] || fail "quamenu.dat's game line is empty"
}

check_stage() {
  rm -rf "$staging"
  DESTDIR=$staging cmake --install "$build" --prefix /usr >/dev/null
  check_file_list "the staging folder" "$(cd "$staging" && find . -type f | sed 's|^\./||')"
  local program
  for program in bin/quastart bin/quafinal sbin/quarton-kiosk-setup; do
    [ -x "$staging/usr/$program" ] || fail "usr/$program is not executable"
  done
  check_launch_file "$staging/$doc/quamenu.dat"
}

check_man() {
  command -v man >/dev/null || skip "man not installed (Debian packages man-db, groff-base)"
  local page warnings text heading
  for page in quastart quafinal; do
    # German pages where man -L de finds them.
    [ "$(MANPATH=$staging/usr/share/man man -L de -w "$page" 2>/dev/null)" = "$staging/usr/share/man/de/man1/$page.1.gz" ] ||
      fail "man -L de does not find $page in $staging/usr/share/man/de/man1"
    # man-db reads the coding line; the locale only decides how the umlauts are shown here.
    if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$staging/usr/share/man/de/man1/$page.1.gz" 2>"$work/$page.warnings"); then
      fail "man -l $page.1.gz failed"
    fi
    warnings=$(cat "$work/$page.warnings")
    [ -z "$warnings" ] || fail "$page.1 renders with warnings:"$'\n'"$warnings"
    for heading in NAME ÜBERSICHT BESCHREIBUNG UMGEBUNG EXIT-STATUS FEHLERMELDUNGEN DATEIEN "SIEHE AUCH"; do
      grep -q "^$heading\$" <<<"$text" || fail "$page.1 has no section $heading"
    done
  done
}

# Depends may name only the C and C++ run-time libraries and what the kiosk's set-up needs; logind's
# two packages must be among them.
check_depends() {
  local depends=$1 name names
  [ -n "$depends" ] || fail "the package has no Depends"
  read -ra names <<<"$(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends")"
  for name in "${names[@]}"; do
    case $name in
      libc6 | libstdc++6 | libgcc-s1) ;;
      dbus | libpam-systemd | console-setup | console-data | kbd | sudo | procps) ;;
      *) fail "the package depends on $name" ;;
    esac
  done
  grep -q 'dbus' <<<"$depends" || fail "the package does not depend on dbus"
  grep -q 'libpam-systemd' <<<"$depends" || fail "the package does not depend on libpam-systemd"
  grep -q libc6 <<<"$depends" || fail "the package does not depend on libc6"
  grep -q 'libstdc++6' <<<"$depends" || fail "the package does not depend on libstdc++6"
}

install_package() {
  local deb=$1
  dpkg -i "$deb" >/dev/null || { fail "dpkg -i failed"; return; }
  local path
  while read -r path; do
    [ -e "/$path" ] || fail "after dpkg -i, /$path is missing"
  done < <(expected_files)
  dpkg -r "$package" >/dev/null || { fail "dpkg -r failed"; return; }
  [ ! -e /usr/bin/quastart ] || fail "after dpkg -r, /usr/bin/quastart is still there"
  [ ! -e "/$doc" ] || fail "after dpkg -r, /$doc is still there"
}

# The machine-readable copyright file: its format line, and LICENSE's holder and text in its fields.
check_copyright() {
  local file=$1 licence=$source_dir/LICENSE holder
  [ -f "$file" ] || { fail "the package has no $doc/copyright"; return; }
  [ "$(head -n 1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright does not start with the machine-readable format line"
  holder=$(sed -n 's/^Copyright (c) //p' "$licence")
  grep -qx "Copyright: $holder" "$file" || fail "copyright does not give \"Copyright: $holder\" from LICENSE"
  grep -qx "License: Expat" "$file" || fail "copyright names no Expat licence"
  # The stand-alone licence paragraph, indentation and " ." taken back, is LICENSE after its notice;
  # a line of blanks alone would end the paragraph for a parser, so it is shown as a difference.
  diff <(awk '/^$/ { paragraph = ""; next } paragraph == "" { paragraph = $0; next }
              paragraph == "License: Expat" {
                if ($0 == " .") print ""; else if ($0 ~ /^ .*[^ ]/) print substr($0, 2); else print "bad line \"" $0 "\""
              }' "$file") \
       <(sed '1,/^Copyright (c) /d' "$licence" | sed '1{/^$/d}') >"$work/licence.diff" ||
    fail "the licence text in copyright differs from LICENSE:"$'\n'"$(cat "$work/licence.diff")"
}

# The changelog is gzip-compressed and its latest entry is the package's version.
check_changelog() {
  local file=$1 version=$2 logged
  [ -f "$file" ] || { fail "the package has no $doc/changelog.Debian.gz"; return; }
  gzip -dc "$file" >"$work/changelog" || { fail "changelog.Debian.gz is no gzip file"; return; }
  logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version) || { fail "dpkg-parsechangelog cannot read the changelog"; return; }
  [ "$logged" = "$version" ] || fail "the changelog's latest version is $logged, the package's $version"
}

check_lintian() {
  local deb=$1
  if ! command -v lintian >/dev/null; then
    echo "lintian is not installed (Debian package lintian): the package was not checked with it"
    return
  fi
  # Informational tags are shown but do not fail the check.
  if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then
    echo "lintian: no error and no warning"
    sed 's/^/  /' "$work/lintian.log"
  else
    fail "lintian found errors or warnings:"$'\n'"$(cat "$work/lintian.log")"
  fi
}

check_deb() {
  command -v cpack >/dev/null || skip "cpack not installed (Debian package cmake)"
  command -v dpkg-deb >/dev/null || skip "dpkg-deb not installed (Debian package dpkg)"
  command -v dpkg-parsechangelog >/dev/null || skip "dpkg-parsechangelog not installed (Debian package dpkg-dev)"
  local out=$work/package
  mkdir -p "$out"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack -G DEB failed"; return; }
  local deb
  deb=$(find "$out" -maxdepth 1 -name "${package}_*.deb")
  [ -n "$deb" ] || { fail "cpack made no ${package}_*.deb"; return; }

  local field value
  for field in Package Version Architecture Maintainer Section Description; do
    value=$(dpkg-deb -f "$deb" "$field")
    [ -n "$value" ] || fail "the package has no $field field"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "the package is not called $package"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  check_depends "$depends"
  dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"
  # The contents, without the folders, must be the staged files.
  check_file_list "the package" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }')"
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $depends"
  # The kiosk guide's install command names the file cpack makes.
  grep -qF "apt-get install ./$(basename "$deb") " "$source_dir/docs/kiosk.md" ||
    fail "docs/kiosk.md does not install ./$(basename "$deb")"
  dpkg-deb -x "$deb" "$out/root" || fail "dpkg-deb -x cannot unpack the package"
  check_copyright "$out/root/$doc/copyright"
  check_changelog "$out/root/$doc/changelog.Debian.gz" "$(dpkg-deb -f "$deb" Version)"
  check_lintian "$deb"

  if [ "$(id -u)" = 0 ] && [ "${QUA_DPKG_INSTALL:-}" = 1 ]; then
    install_package "$deb"
  else
    echo "not installed with dpkg (that needs root and QUA_DPKG_INSTALL=1)"
  fi
}

case $mode in
  stage) check_stage ;;
  man) check_man ;;
  deb) check_deb ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

finish_checks "install $mode"
