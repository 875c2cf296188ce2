# Sourced by scripts/shoot, bench/run and tests/package/deb_test: an X
# server of the caller's own and a Wine prefix made once.
#
# start_xvfb SCREEN LOG
#   Starts Xvfb with one screen of SCREEN (WIDTHxHEIGHTxDEPTH), its output in
#   LOG. Xvfb picks a free display number itself (-displayfd) and writes it
#   once it accepts connections, so there is no scan for a free number and
#   no race with another server starting at the same moment. Sets DISPLAY
#   and xvfb_pid; fails, with no server left, when none answers in 20 s.
# stop_xvfb
#   Ends the server of start_xvfb, if any, and waits for it.
# make_wine_prefix WINE WINESERVER LOG
#   Makes $WINEPREFIX once (no .NET or Gecko, whose installers would ask
#   questions); a prefix with its system.reg is kept.

xvfb_pid=${xvfb_pid:-}

start_xvfb() {
  local screen=$1 log=$2 number_file number=""
  number_file=$(mktemp "${TMPDIR:-/tmp}/pixnab-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$number_file" >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 400); do
    if [ -s "$number_file" ]; then
      read -r number <"$number_file" || true
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$number"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}

make_wine_prefix() {
  local wine=$1 wineserver=$2 log=$3
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >"$log" 2>&1 </dev/null &&
    "$wineserver" -w
}
