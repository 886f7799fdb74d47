# Sourced by the end-screen benchmarks: TimeZoneAt HH:MM prints a TZ value in which it is HH:MM now.
TimeZoneAt() {
  local at_h at_m utc offset
  IFS=: read -r at_h at_m <<<"$1"
  utc=$(($(date -u +%s) % 86400))
  offset=$((((10#$at_h * 3600 + 10#$at_m * 60 - utc) % 86400 + 86400) % 86400))
  # East of Greenwich by the offset; the name is only there because the format wants one.
  printf 'QUA-%02d:%02d:%02d' $((offset / 3600)) $((offset / 60 % 60)) $((offset % 60))
}
